# The cross tools that the toolchain files in cmake/ name, and the Debian
# packages that bring them, read from those files so the two cannot drift
# (sourced by setup.sh and check-tools.sh).

# Prints "tool package" per line for every compiler and resource compiler
# the toolchain files name.
toolchain_tools() {
  local file prefix var value tool arch model
  for file in "$ROOT"/cmake/mingw-*.cmake; do
    prefix=$(sed -n 's/^set(TOOLCHAIN_PREFIX \([^ )]*\))$/\1/p' "$file")
    for var in CMAKE_C_COMPILER CMAKE_CXX_COMPILER CMAKE_RC_COMPILER; do
      value=$(sed -n "s/^set($var \\([^ )]*\\))\$/\\1/p" "$file")
      tool=${value//'${TOOLCHAIN_PREFIX}'/$prefix}
      [ -n "$tool" ] || continue
      # i686-w64-mingw32-g++-win32 -> g++-mingw-w64-i686-win32
      arch=${tool%%-w64-mingw32-*}
      arch=${arch//_/-}
      case $tool in
        *-gcc-*) model=${tool##*-gcc-}; echo "$tool gcc-mingw-w64-$arch-$model" ;;
        *-g++-*) model=${tool##*-g++-}; echo "$tool g++-mingw-w64-$arch-$model" ;;
        *) echo "$tool binutils-mingw-w64-$arch" ;;
      esac
    done
  done
}
