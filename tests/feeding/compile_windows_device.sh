#!/bin/sh
# Compiles the Windows input device (and the seam it implements) with
# mingw-w64's POSIX-thread g++, warnings as errors. It cannot run here; the
# compile proves that the SendInput code still builds for Windows.
# Usage: compile_windows_device.sh SOURCE_DIR OUTPUT_DIR. Exits 77 (skipped)
# only when the cross compiler is absent.
set -eu
source_dir=$1
output_dir=$2
compiler=x86_64-w64-mingw32-g++-posix
if ! command -v "$compiler" >/dev/null 2>&1; then
  echo "$compiler is not installed (scripts/setup installs it)"
  exit 77
fi
mkdir -p "$output_dir"
for source in feeding/windows_input_device.cpp feeding/input_device.cpp; do
  object="$output_dir/$(basename "$source" .cpp).obj"
  "$compiler" -std=c++20 -Wall -Wextra -Wpedantic -Werror -I"$source_dir" -c "$source_dir/$source" -o "$object"
done
echo "the Windows input device compiles"
