/*
 * Writes command lines into the Exec key of a desktop entry and reads them back. Two layers of
 * escaping lie on top of each other: the quoting of each argument, and the escapes of the string
 * value around it. Writing applies the quoting first and the value's escapes last; parseExecValue
 * undoes them in the opposite order. entryValue finds a key's raw text, which still carries both
 * layers.
 */
#include "desktop/linux/desktop_entry.hpp"

namespace ravo::linux_desktop {
namespace {

// Characters that force an argument into quotes.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
// Characters escaped with a backslash inside the quotes.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// A string value's escapes; applied last, so a backslash of the quoting is doubled here.
std::string escapeStringValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Also accepts \s for a blank, which escapeStringValue does not produce; an unknown escape or a
// backslash at the end makes the whole value malformed.
std::optional<std::string> unescapeStringValue(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 's':
        out += ' ';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace

// For a$b the quoting gives "a\$b", and the value's escapes then double the backslash: "a\\$b". An
// empty argument is written as "" since it would otherwise vanish between the blanks.
std::string execArgument(std::string_view argument) {
  std::string quoted;
  const bool bare =
      !argument.empty() && argument.find_first_of(kReserved) == std::string_view::npos;
  if (!bare) quoted += '"';
  for (char c : argument) {
    if (!bare && kEscapedInQuotes.find(c) != std::string_view::npos) quoted += '\\';
    quoted += c;
    // % is not a reserved character, so 50% stays without quotes and becomes 50%%.
    if (c == '%') quoted += '%';
  }
  if (!bare) quoted += '"';
  return escapeStringValue(quoted);
}

std::string execValue(std::string_view program, const std::vector<std::string>& arguments,
                      std::string_view fieldCodes) {
  std::string value = execArgument(program);
  for (const auto& argument : arguments) value += " " + execArgument(argument);
  // Kept away from execArgument, which would double the % and turn the code into plain text.
  if (!fieldCodes.empty()) value += " " + std::string(fieldCodes);
  return value;
}

std::optional<std::vector<std::string>> parseExecValue(std::string_view value) {
  const auto unescaped = unescapeStringValue(value);
  if (!unescaped) return std::nullopt;
  const std::string& text = *unescaped;
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    std::string argument;
    bool fieldCode = false;
    if (text[i] == '"') {
      // The end of the text is tested inside the loop because reaching it means the quote was
      // never closed.
      for (++i;; ++i) {
        if (i == text.size()) return std::nullopt;
        if (text[i] == '"') break;
        if (text[i] == '\\') {
          if (++i == text.size() || kEscapedInQuotes.find(text[i]) == std::string_view::npos)
            return std::nullopt;
        }
        argument += text[i];
      }
      ++i;
    } else {
      for (; i < text.size() && text[i] != ' ' && text[i] != '\t'; ++i) argument += text[i];
    }
    // %% stands for one %; any other %x is a field code the launcher fills in.
    std::string plain;
    // One field code drops its whole argument: --file=%f disappears, while 100%% yields 100%. A
    // single % at the very end is kept.
    for (std::size_t j = 0; j < argument.size(); ++j) {
      if (argument[j] == '%' && j + 1 < argument.size()) {
        if (argument[++j] != '%') fieldCode = true;
        if (argument[j] != '%') continue;
      }
      plain += argument[j];
    }
    if (!fieldCode) arguments.push_back(std::move(plain));
  }
  return arguments;
}

std::optional<std::string> entryValue(std::string_view text, std::string_view key) {
  bool inMainGroup = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with('[')) {
      // Other groups, such as the entry's additional actions, may have an Exec of their own; it
      // must not be taken for the main one.
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup || !line.starts_with(key)) continue;
    std::string_view rest = line.substr(key.size());
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    // The prefix test alone would accept longer keys: looking for "Name", the line "Name[tr]=x"
    // leaves "[tr]=x" and is passed over here.
    if (!rest.starts_with('=')) continue;
    rest.remove_prefix(1);
    while (rest.starts_with(' ')) rest.remove_prefix(1);
    return std::string(rest);
  }
  return std::nullopt;
}

}  // namespace ravo::linux_desktop
