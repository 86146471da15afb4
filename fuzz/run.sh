#!/usr/bin/env bash
# Builds the fuzz targets with clang (in build-fuzz) and runs the archive fuzzer for a while
# (default 20 seconds) from a copy of the seed corpus, so the repository stays clean. Exits
# non-zero when the fuzzer finds a crash, a leak or a timeout; the input that caused it is kept
# in build-fuzz/artifacts/.
set -euo pipefail
seconds="${1:-20}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLA_APP=OFF -DVORLA_TESTS=OFF -DVORLA_FUZZ=ON >/dev/null
cmake --build "$build" -j2 --target fuzz_unarchiver

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$build/artifacts"
cp "$root"/fuzz/corpus/* "$work/corpus/"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
"$build/fuzz/fuzz_unarchiver" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -malloc_limit_mb=1024 -timeout=20 -print_final_stats=1 \
  -artifact_prefix="$build/artifacts/" "$work/corpus"
echo "fuzz: no findings in ${seconds} s"
