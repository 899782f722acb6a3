# Shared by the scripts: configure-and-build of one build folder.
ZZ_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ZZ_JOBS="${ZZ_JOBS:-$(nproc)}"

# The compiler cache lives outside the tree, so that a fresh clone (CI's)
# starts warm: $CCACHE_DIR when set, else ~/.cache/zazav-ccache. Paths are
# hashed relative to the tree and without the build folder, so one clone's
# objects serve another's.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zazav-ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ZZ_ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
export CCACHE_COMPRESS="${CCACHE_COMPRESS:-1}"

# The Release build that scripts/run, the benchmark compile and the
# production-configuration test run of scripts/test share, in jumbo units
# throughout (the default test build compiles every engine file alone,
# which proves each compiles on its own).
# The kernel model comparison costs the Python model's time in every build
# that runs it: the full count runs once, in this Release build (natively,
# the production configuration; scripts/kernel-arm64 run alone does it in
# its own build); the ASan+UBSan build checks a tenth of it, and the
# emulated aarch64 run (about 80 times slower per input) a fiftieth.
ZZ_KERNEL_MODEL_FULL="${ZZ_KERNEL_MODEL_FULL:-1000000}"
ZZ_KERNEL_MODEL_QUICK="${ZZ_KERNEL_MODEL_QUICK:-100000}"
ZZ_KERNEL_MODEL_EMULATED="${ZZ_KERNEL_MODEL_EMULATED:-20000}"
# Warnings as errors in CI's three builds (cmake/Zazav.cmake, ZZ_WERROR):
# every folder, the test, benchmark and fuzz folders too, builds without a
# warning with GCC (Release, ThreadSanitizer) and clang (ASan+UBSan);
# "sources" spares the test, benchmark and fuzz folders.
ZZ_CI_WERROR="${ZZ_CI_WERROR:-ON}"
ZZ_RELEASE_ARGS=(-DCMAKE_BUILD_TYPE=Release -DZZ_BUILD_TESTS=ON -DZZ_BUILD_BENCH=ON
                 -DZZ_UNITY=ON -DZZ_UNITY_MODULES=ON
                 "-DZZ_KERNEL_MODEL_COUNT=$ZZ_KERNEL_MODEL_FULL")

# zz_configure <build-dir> <cmake args...>
zz_configure() {
  local dir="$1"; shift
  cmake -S "$ZZ_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}
