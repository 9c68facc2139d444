#!/bin/sh
# Compiles (does not run) the shell's Windows code paths with mingw-w64:
# the device id from GetAdaptersAddresses and the local time. Exit 77 skips
# the test when mingw-w64 is not installed.
set -eu
source_dir=$1
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null 2>&1 || exit 77
for file in shell/device_id.cpp shell/timestamp.cpp; do
  "$compiler" -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I"$source_dir" "$source_dir/$file"
done
