#pragma once
// Quoting for the shell command lines that tests build from paths: the clone, the build and the
// temporary folder may hold spaces or quotes.
#include <string>
#include <string_view>

namespace ravo::test {

// `text` as one shell word.
inline std::string shellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace ravo::test
