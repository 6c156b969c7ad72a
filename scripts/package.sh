#!/usr/bin/env bash
# Builds the Debian package from this checkout:
#   scripts/package.sh [BUILD_DIR]      (default: build-deb)
# Configures a release build installed under /usr (programs and data only, no
# tests or benchmarks), builds it and runs `cpack -G DEB` in it. Prints the
# package's path; install it with `apt-get install ./PATH`.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build-deb}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DTALLYON_BUILD_TESTS=OFF -DTALLYON_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
# CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs on a shared machine.
cmake --build "$build"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/tallyon_*.deb
