#!/usr/bin/env bash
# The C++ suites again under ThreadSanitizer and under AddressSanitizer with UBSan, each in a
# build folder of its own; any sanitizer report fails the run. The fuzz targets carry their
# own sanitizers and run once, from the test command, so neither build makes them. The window
# and the tests built on Qt are left out: Debian's Qt is not instrumented (see README.md).
# Optimised at -O1 with line tables only: reports keep their file and line, and the
# instrumented code compiles in less than half the time that -O2 -g takes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESPARO_BUILD_TESTS=ON -DVESPARO_BUILD_SHELL=OFF
  -DVESPARO_BUILD_BENCH=OFF -DVESPARO_BUILD_FUZZ=OFF "-DVESPARO_WARNINGS_AS_ERRORS=${VESPARO_WARNINGS_AS_ERRORS:-OFF}"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
status=0

tsan_flags="-fsanitize=thread -fno-omit-frame-pointer"
cmake -S "$root" -B "$root/build-tsan" "${common[@]}" \
  "-DCMAKE_C_FLAGS=$tsan_flags" "-DCMAKE_CXX_FLAGS=$tsan_flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread"
cmake --build "$root/build-tsan"
# g++ 12's ThreadSanitizer cannot map its shadow memory under the address randomisation of newer
# kernels (vm.mmap_rnd_bits above 28); running without randomisation works on every kernel.
TSAN_OPTIONS="second_deadlock_stack=1" \
  setarch "$(uname -m)" -R ctest --test-dir "$root/build-tsan" --output-on-failure --no-tests=error -j "$(nproc)" -E fuzz || status=1

cmake -S "$root" -B "$root/build-asan" "${common[@]}" -DVESPARO_SANITIZE=ON
cmake --build "$root/build-asan"
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir "$root/build-asan" --output-on-failure --no-tests=error -j "$(nproc)" -E fuzz || status=1

exit $status
