#!/bin/sh
# g++ 12 miscompiles coroutines in two shapes: an if/while condition (or a && / || / ?: operand)
# that awaits an Asio awaitable reads the frame's parameters as garbage, and a ?: inside an awaited
# call's arguments destroys its temporary twice. Await into a variable first
# (`auto ok = co_await f(); if (!ok) ...`; `if (auto ec = co_await f())` is safe) and build
# conditional arguments before the co_await. This check lists every such line.
set -u
found=$(grep -rnE --include='*.cpp' --include='*.hpp' \
  -e '\b(if|while) *\( *!? *co_await' \
  -e '(&&|\|\||\?) *!? *co_await' \
  -e 'co_await [^;]*[^?]\? [^;]* : ' \
  "$@")
if [ -n "$found" ]; then
  echo "co_await inside a condition (g++ 12 miscompiles it):"
  echo "$found"
  exit 1
fi
echo "no co_await inside a condition"
