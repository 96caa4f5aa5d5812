#!/bin/sh
# Every C++ file of the repository is laid out as .clang-format says.
set -eu
cd "$1"
files=$(git ls-files '*.cpp' '*.hpp')
if clang-format --dry-run --Werror $files; then
  echo "all C++ files are formatted"
else
  echo "run: clang-format -i \$(git ls-files '*.cpp' '*.hpp')"
  exit 1
fi
