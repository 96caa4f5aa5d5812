// How the Shortcuts route reads a held-back file, for any name, type, form text and content: a
// text it finds is taken from the file or the form text, never blank, and every file gets a type.
#include "api/shortcut_rules.hpp"
#include "fuzz/fuzz_input.hpp"
#include "http/type_table.hpp"
#include "util/utf8_text.hpp"

using namespace ravo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool typesRead = (http::initTypeTable("/etc/mime.types"), true);
  (void)typesRead;
  fuzz::FuzzInput in(data, size);
  const std::string_view name = in.line();
  const std::string_view ctype = in.line();
  const std::string_view formText = in.line();
  const std::string_view head = in.rest();

  fuzz::check(!api::fileType(head, name, ctype).empty(), "every file has a type");
  const std::optional<std::string> text = api::asText(head, name, ctype, formText);
  if (text) {
    fuzz::check(!isBlank(*text), "a found text is not blank", *text);
    fuzz::check(head.find(*text) != std::string_view::npos ||
                    formText.find(*text) != std::string_view::npos,
                "the text comes from the file or the form", *text);
  }
  return 0;
}
