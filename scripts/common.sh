# Shared by the scripts: configure-and-build of one build folder.
ZZ_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZZ_JOBS="${ZZ_JOBS:-$(nproc)}"

# zz_configure <build-dir> <cmake args...>
zz_configure() {
  local dir="$1"; shift
  cmake -S "$ZZ_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}
