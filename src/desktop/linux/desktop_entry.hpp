#pragma once
// Desktop entries (the freedesktop .desktop format): the quoting of a command line in an Exec
// key, and reading one back.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravo::linux_desktop {

// One argument as it stands in an Exec value: bare when it holds no reserved character, else in
// double quotes with ", `, $ and \ escaped; a % doubled; then the value's own escapes (\\, \n,
// \t, \r), so that the result can follow "Exec=" directly.
std::string execArgument(std::string_view argument);

// `program` and `arguments` as an Exec value; field codes such as %F go in `fieldCodes`,
// appended as they are.
std::string execValue(std::string_view program, const std::vector<std::string>& arguments,
                      std::string_view fieldCodes = {});

// The arguments of an Exec value, quoting and escapes undone, field codes left out; nothing
// when the value is malformed (an open quote, a bad escape).
std::optional<std::vector<std::string>> parseExecValue(std::string_view value);

// The value of `key` in the [Desktop Entry] group of an entry's text; nothing when absent.
std::optional<std::string> entryValue(std::string_view text, std::string_view key);

}  // namespace ravo::linux_desktop
