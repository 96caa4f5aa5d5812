#!/bin/sh
# g++ 12 miscompiles a coroutine whose if/while condition (or a && / || / ?: operand) awaits an
# Asio awaitable: the frame's parameters are read as garbage and the program crashes. Await into a
# variable first (`auto ok = co_await f(); if (!ok) ...`; `if (auto ec = co_await f())` is safe).
# This check lists every such line under the given folders.
set -u
found=$(grep -rnE --include='*.cpp' --include='*.hpp' \
  -e '\b(if|while) *\( *!? *co_await' \
  -e '(&&|\|\||\?) *!? *co_await' \
  "$@")
if [ -n "$found" ]; then
  echo "co_await inside a condition (g++ 12 miscompiles it):"
  echo "$found"
  exit 1
fi
echo "no co_await inside a condition"
