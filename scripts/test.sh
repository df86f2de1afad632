#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice:
# a normal release build, and a build under AddressSanitizer and
# UndefinedBehaviorSanitizer; last the multi-threaded run test ("-j") under
# ThreadSanitizer, built alone to keep that build small. The release build
# also runs the Slurm recipe's test, as root (CI runs as root).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs"

# The install rules: the installed copy converts the example like the build
# folder's program, also after its prefix folder has moved.
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install build --prefix /opt/tavrel > /dev/null
mv "$stage/opt/tavrel" "$stage/moved"
"$stage/moved/bin/tavrel" examples/sample.pdf "$stage/installed.png"
build/tavrel examples/sample.pdf "$stage/built.png"
cmp "$stage/installed.png" "$stage/built.png"
test -s "$stage/moved/share/man/man1/tavrel.1.gz"
echo "The installed copy converts like the build folder's program."

# The Slurm recipe on a one-node cluster that the test starts and stops
# (munged, slurmctld, slurmd); it prints its time.
tests/scripts/slurm_convert_test.sh . build/tavrel

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVREL_SANITIZE=ON -DTAVREL_TESTS=ON -DTAVREL_BENCH=OFF \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g"
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j"$jobs"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVREL_TSAN=ON -DTAVREL_TESTS=ON -DTAVREL_BENCH=OFF \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g"
cmake --build build-tsan -j"$jobs" --target parallel_run_test
# The test captures the standard error stream while a run goes on, so
# ThreadSanitizer writes its reports to files, shown when the test fails.
tsan_log="$stage/tsan"
if ! TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$tsan_log" \
  ctest --test-dir build-tsan -R '^parallel_run_test$' --output-on-failure --no-tests=error; then
  cat "$tsan_log".* 2>/dev/null || true
  exit 1
fi
echo "All tests passed in all builds."
