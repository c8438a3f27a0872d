# Installs the Debian packages the project needs, when any is missing.
# Sourced by ./run and ./test.

# What building and playing need.
RUN_PACKAGES=(cmake g++ make pkg-config libsdl2-dev libpng-dev hershey-fonts-data)
# What the tests need on top: GoogleTest, the X server, window manager and tools
# of the window tests, the validators of the installed desktop files, clang for
# the fuzz targets.
TEST_PACKAGES=(googletest libgtest-dev xvfb xdotool x11-apps x11-utils imagemagick libx11-dev
               openbox desktop-file-utils appstream clang libclang-rt-dev python3)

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
