#!/usr/bin/env bash
# Builds the fuzz targets with clang (in build-fuzz) and runs every one of them, one after the
# other, each for the given number of seconds (default 20) from a copy of its seed corpus
# (fuzz/corpus/<name> for fuzz_<name>), so the repository stays clean. Every executable named
# fuzz_* that the build makes is a target, so a new one joins by being built; name targets after
# the seconds to run only those. Exits non-zero when a fuzzer finds a crash, a leak or a timeout;
# the input that caused it is kept in build-fuzz/artifacts/<name>/.
#   fuzz/run.sh [seconds] [fuzz_name ...]
set -euo pipefail
seconds="${1:-20}"
shift || true
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLA_APP=OFF -DVORLA_TESTS=OFF -DVORLA_BENCH=OFF -DVORLA_FUZZ=ON >/dev/null
cmake --build "$build" -j2

if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -perm -u+x -name 'fuzz_*' \
    ! -name fuzz_make_corpus -printf '%f\n' | sort)
fi
if [ "${#targets[@]}" -eq 0 ]; then
  echo "fuzz: no targets were built" >&2
  exit 1
fi

# Files the targets write (backup folders) go to memory where there is some.
work="$(mktemp -d "${FUZZ_WORK_DIR:-$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")}/vorla-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
# VORLA_FUZZ_LEAKS=0 leaves the leak checker out (the crash, memory and undefined-behaviour checks
# stay): see the LSAN_OPTIONS below for why its findings here can depend on the machine.
leaks="${VORLA_FUZZ_LEAKS:-1}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=$leaks:allocator_may_return_null=1}"
# The leak checker of this clang crashes when it reads the dynamic thread-local storage of the
# image format plugins Qt loads; without thread-local storage as a root, anything held only
# there is reported as a leak rather than hidden. The system libraries' own leaks are suppressed
# as in the tests.
export LSAN_OPTIONS="${LSAN_OPTIONS:-use_tls=0:suppressions=$root/tests/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen

for target in "${targets[@]}"; do
  name="${target#fuzz_}"
  corpus="$work/corpus/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  if [ -d "$root/fuzz/corpus/$name" ]; then
    cp -r "$root/fuzz/corpus/$name/." "$corpus/"
  fi
  echo "fuzz: $target for ${seconds} s"
  "$build/fuzz/$target" -max_total_time="$seconds" -detect_leaks="$leaks" -max_len=65536 -rss_limit_mb=2048 \
    -malloc_limit_mb=1024 -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus"
done
echo "fuzz: no findings in ${seconds} s for each of ${targets[*]}"
