# What ./run and ./test need before they build: the Debian packages, installed
# when any is missing, and a build folder they can write. Sourced by both.

# What building and playing need.
RUN_PACKAGES=(cmake g++ make pkg-config libsdl2-dev libpng-dev libgif-dev zlib1g-dev hershey-fonts-data)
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
# namespace (in a chroot, in some containers); util-linux's setpriv, with which
# the tests of ./run run it as a user without root.
TEST_PACKAGES=(googletest libgtest-dev xvfb openbox xdotool x11-apps x11-utils imagemagick
               librsvg2-bin libx11-dev desktop-file-utils appstream lintian clang
               libclang-rt-dev python3 emscripten chromium chromium-sandbox firefox-esr
               webkit2gtk-driver python3-selenium python3-websocket util-linux)

command_name=./${0##*/}

install_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    # Without sudo there is no way to root from here: say what root is to run.
    command -v sudo >/dev/null || {
      echo "$command_name: missing Debian packages ${missing[*]}; install them as root with: apt-get install ${missing[*]}" >&2
      exit 1
    }
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
}

# CMake's own errors about a folder it cannot write are many lines, none of
# which says that the clone is someone else's (or was built by root before).
need_build_dir() {
  local dir=build/$1
  { mkdir -p "$dir" 2>/dev/null && [ -w build ] && [ -w "$dir" ] &&
      { [ ! -e "$dir/CMakeCache.txt" ] || [ -w "$dir/CMakeCache.txt" ]; }; } || {
    echo "$command_name: build/ cannot be written here ($PWD/$dir is not writable for $(id -un 2>/dev/null || id -u)); build in a copy of your own" >&2
    exit 1
  }
}

# A build with nothing to do prints only make's "Built target" lines (and, with
# some CMake versions, its "Consolidate ..." ones), the steps of the browser
# edition's build of its native tools (an ExternalProject, built every time)
# and the naming of the site's build: they are left out, so an up-to-date build
# says at most the site's build id. They come without their percentage when
# another build of the same tree ends meanwhile and takes its progress count
# with it. What is compiled, and every error, is shown as it comes.
build_quietly() {
  local step="(Performing [a-z]+ step|No [a-z]+ step|Creating directories|Completed) (for )?'[a-z_]+'"
  cmake --build "$@" 2>&1 |
    { grep --line-buffered -Ev "^(\[ *[0-9]+%\] )?(Built target |$step|Naming the site's build$)|^Consolidate compiler generated dependencies of target |^-- [a-z_]+ configure command succeeded" || true; }
}

# Configures a preset's build tree only when it has none yet or the presets
# changed since: a build re-runs CMake by itself when any other of its inputs
# (a CMakeLists.txt, a .cmake file, a globbed folder) changed.
configure() {
  local cache=build/$1/CMakeCache.txt
  if [ ! -e "$cache" ] || [ CMakePresets.json -nt "$cache" ]; then
    cmake --preset "$1" >/dev/null
  fi
}

# The page's packages from the npm registry (page/package.json, pinned with
# their checksums in page/package-lock.json), into page/node_modules, where
# the site's build takes them: installed when they are not there yet or the
# lock file changed since.
install_page_packages() {
  local lock=page/package-lock.json installed=page/node_modules/.package-lock.json
  [ -e "$installed" ] && [ ! "$lock" -nt "$installed" ] && return 0
  command -v npm >/dev/null || install_packages npm
  echo "Installing the page's npm packages"
  npm ci --prefix page --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null
}
