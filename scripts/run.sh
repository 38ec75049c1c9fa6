#!/usr/bin/env bash
# Sets up, builds and starts the program: installs only the build and run-time packages and
# builds only the programs (no tests, no benchmarks, warnings not treated as errors).
# Extra arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" run
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root" -B "$root/build" -G Ninja -DPELLARO_WERROR=OFF -DPELLARO_BUILD_TESTS=OFF \
    -DPELLARO_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$root/build" --target programs -j "$(nproc)"
exec "$root/build/bin/pellaro" "$@"
