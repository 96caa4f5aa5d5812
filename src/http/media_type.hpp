#pragma once
// Media types and header parameters as "Content-Type" and "Content-Disposition" carry them:
// `type/subtype; name=value; name="quoted value"; name*=UTF-8''percent%20encoded`.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ravo::http {

struct MediaType {
  std::string type;  // lower case, without parameters; "" when malformed
  std::map<std::string, std::string>
      params;  // lower-case names; empty when any parameter is malformed
  bool paramsValid = true;
};

// Parses a media type or a disposition ("form-data; name=..."). The type part is the text
// before the first ";", trimmed and lower-cased, and must be a token or token/token. A
// malformed parameter list keeps the type and drops every parameter. `filename*` and other
// RFC 2231 forms (charset UTF-8 or US-ASCII, continuations name*0, name*1*) are decoded and
// win over the plain form.
MediaType parseMediaType(std::string_view text);

// The last path element of a file name a client sent: both "/" and "\" separate, trailing
// separators are ignored, a drive prefix such as "C:" is dropped; a name made only of separators
// gives "\", an empty name "".
std::string lastPathElement(std::string_view name);

}  // namespace ravo::http
