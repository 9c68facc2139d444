#!/bin/sh
# Compiles (does not run) the Windows implementation of the platform module
# and the code that reaches the system through it (the device id, the
# timestamp, the display check, the sheet and its budget) with mingw-w64's
# POSIX-thread g++, warnings as errors. Under Wine
# the Windows build runs them; here the compile proves they still build.
# Usage: compile_windows.sh SOURCE_DIR. Exit 77 skips the test when
# mingw-w64 is not installed.
set -eu
source_dir=$1
compiler=x86_64-w64-mingw32-g++-posix
if ! command -v "$compiler" >/dev/null 2>&1; then
  echo "$compiler is not installed (scripts/setup installs it)"
  exit 77
fi
cd "$source_dir"
count=0
for file in sheets/platform/windows/*.cpp sheets/platform/*.cpp sheets/sheet.cpp sheets/sheet_budget.cpp \
    shell/device_id.cpp shell/timestamp.cpp shell/display_check.cpp; do
  "$compiler" -std=c++20 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I. "$file"
  count=$((count + 1))
done
echo "$count files compile for Windows"
