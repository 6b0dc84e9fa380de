# Shared by scripts/run, scripts/test, scripts/bench and scripts/fuzz: Debian packages and the build.
# shellcheck shell=bash

BRELLOW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# JOBS in the environment caps the build and test jobs (several builds side by side).
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Everything the build, the program and the tests use, by Debian package name.
BRELLOW_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libqt6opengl6-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0
  libpng-dev libjpeg-dev zlib1g-dev libopenal-dev libfontconfig-dev fontconfig fonts-dejavu-core
  xvfb xauth openbox libxcb1-dev dbus-daemon xdg-utils
  python3 python3-pil clang-format imagemagick libjpeg-turbo-progs libcgal-dev libgmp-dev libmpfr-dev locales strace
  python3-scipy python3-shapely python3-mapbox-earcut python3-numpy ffmpeg libzip-dev unzip gdb file xdotool xclip poppler-utils
  assimp-utils
)
BRELLOW_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# install_packages NAME...: installs what dpkg does not know as installed, as root or through sudo. The package
# database is asked once for the whole list (one query a package made a second run wait for seconds), and not at
# all when the same list was found installed after the database last changed.
install_packages() {
  local missing=() p
  local -A installed=()
  # One stamp for each list (the scripts ask for different ones), newer than the database when it was found.
  local stamp database=/var/lib/dpkg/status
  stamp="$BRELLOW_ROOT/build/.packages-$(printf '%s\n' "$@" | cksum | cut -d' ' -f1)"
  if [ -f "$stamp" ] && [ -f "$database" ] && [ "$stamp" -nt "$database" ]; then
    return 0
  fi
  while read -r p; do
    installed[$p]=1
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null | awk '$NF == "installed" { print $1 }')
  for p in "$@"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  mkdir -p "$(dirname "$stamp")" && printf '%s\n' "$@" >"$stamp"
}

# configure_and_build DIR [cmake options...]: configures a new build folder, or one whose options (or compilers)
# changed since its last configure, then builds every target, or those BUILD_TARGETS names. A folder configured
# with the same options is only built: the build itself configures again when a CMake file changed.
configure_and_build() {
  local dir=$1; shift
  local stamp="$dir/.brellow-configure"
  local wanted
  wanted=$(printf '%s\n' "CC=${CC:-}" "CXX=${CXX:-}" "$@")
  if [ ! -f "$dir/build.ninja" ]; then
    rm -f "$stamp"
    cmake -S "$BRELLOW_ROOT" -B "$dir" -G Ninja "$@"
    printf '%s\n' "$wanted" >"$stamp"
  elif [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$wanted" ]; then
    rm -f "$stamp"
    cmake "$dir" "$@" >/dev/null
    printf '%s\n' "$wanted" >"$stamp"
  fi
  if [ -n "${BUILD_TARGETS+x}" ] && [ ${#BUILD_TARGETS[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$JOBS" --target "${BUILD_TARGETS[@]}"
  else
    cmake --build "$dir" -j "$JOBS"
  fi
}

# prepare_home BUILD HOME: a home folder of the program's own (its working folder, where it keeps what it writes):
# the bundled data copied into HOME/data (a file the checkout changed since is copied again; what the program wrote
# there stays), the help pages beside it, and the problem reporter of the build linked in, since the crash handler
# starts it from the home folder and it reads the report beside itself. The checkout is only read.
prepare_home() {
  local build=$1 home=$2
  mkdir -p "$home/data"
  cp -R -u --preserve=timestamps "$BRELLOW_ROOT/data/." "$home/data/"
  ln -sfn data/help "$home/help"
  if [ -f "$build/Quibbet" ]; then
    ln -f "$build/Quibbet" "$home/Quibbet" 2>/dev/null || cp -f "$build/Quibbet" "$home/Quibbet"
  fi
}

# with_display COMMAND...: runs the command on the current display, or on a private Xvfb when there is none.
# The server picks a free display itself and names it through -displayfd only once it accepts connections; it
# takes as many clients as the parallel tests open, and it is stopped whatever the command's outcome (the
# command's exit code is kept).
with_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
    return $?
  fi
  local numfile xvfb_pid num="" rc=0
  numfile=$(mktemp)
  # -noreset: a server left without clients resets itself, and a client that connects during the reset is
  # cut off; test programs come and go, so without it the display drops connections now and then.
  Xvfb -displayfd 3 -noreset -maxclients 2048 -screen 0 1280x1024x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  # shellcheck disable=SC2064  # the values are meant to be fixed now
  trap "kill $xvfb_pid 2>/dev/null; rm -f '$numfile'" EXIT
  for _ in $(seq 300); do
    num=$(tr -dc '0-9' <"$numfile")
    [ -n "$num" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$num" ]; then
    echo "Xvfb did not start: the display tests cannot run" >&2
    return 1
  fi
  # A small window manager, as on a desktop: the window tests see frames placed, maximised and activated by it.
  local wm_pid=""
  if command -v openbox >/dev/null 2>&1; then
    DISPLAY=":$num" openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    # shellcheck disable=SC2064
    trap "kill $wm_pid $xvfb_pid 2>/dev/null; rm -f '$numfile'" EXIT
  fi
  DISPLAY=":$num" "$@" || rc=$?
  [ -n "$wm_pid" ] && { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null || true; }
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$numfile"
  trap - EXIT
  return $rc
}
