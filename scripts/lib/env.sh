# Shared settings for the build and test scripts (sourced).
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${LINKHORA_BUILD:-$ROOT/build}"
JOBS="${JOBS:-$(nproc)}"
WINE64="$(command -v wine64 || echo /usr/lib/wine/wine64)"
# Debian's 32-bit loader (wine32:i386); /usr/bin/wine may pick either.
WINE32=/usr/lib/wine/wine
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Configures the build folder DIR of the project with these cmake arguments,
# with Ninja where there is one.
cmake_configure() {  # dir cmake-arguments...
  local dir=$1 gen=()
  shift
  command -v ninja >/dev/null && gen=(-G Ninja)
  cmake -S "$ROOT" -B "$dir" "${gen[@]}" "$@" >/dev/null
}
