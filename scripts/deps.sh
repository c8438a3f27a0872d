# Installs the Debian packages the project needs, when any is missing.
# Sourced by ./run and ./test.

# What building and playing need.
RUN_PACKAGES=(cmake g++ make pkg-config libsdl2-dev libpng-dev hershey-fonts-data)
# What `./run package` needs on top: dpkg-shlibdeps (dpkg-dev) and file, with
# which CPack works out the package's Depends.
PACKAGE_PACKAGES=(dpkg-dev file)
# What the browser edition needs to build and to be served (./run web): the
# run-time files and the icons are still written by native tools (libpng for the icons).
WEB_PACKAGES=(cmake g++ make libpng-dev hershey-fonts-data emscripten python3)
# What the tests need on top: GoogleTest; the X server, window manager and tools
# of the window tests (xwd, xwininfo and xprop, ImageMagick's convert and the
# rsvg-convert it reads SVG with); the validators of the installed desktop files
# and of the package; clang for the fuzz targets; Emscripten and Chromium for
# the browser tests, with Chromium's setuid sandbox, without which it will not
# start for a user other than root where the kernel refuses that user a user
# namespace (in a chroot, in some containers).
TEST_PACKAGES=(googletest libgtest-dev xvfb openbox xdotool x11-apps x11-utils imagemagick
               librsvg2-bin libx11-dev desktop-file-utils appstream lintian clang
               libclang-rt-dev python3 emscripten chromium chromium-sandbox)

install_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
}
