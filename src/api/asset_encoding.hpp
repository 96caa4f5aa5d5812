#pragma once
// Choosing the representation of a built-in web file: the content coding a client accepts
// ("Accept-Encoding") and whether it already holds that representation ("If-None-Match").
#include <string_view>

namespace ravo::api {

enum class AssetCoding { identity, gzip, br };

struct AssetCodings {
  bool br = false;
  bool gzip = false;
};

// The coding the client rates highest among those on offer, Brotli before gzip on a tie; a
// coding rated q=0 is refused. Identity when nothing on offer is accepted.
AssetCoding chooseCoding(std::string_view acceptEncoding, AssetCodings offered);

// "br" or "gzip" for "Content-Encoding", and the short name that follows the file name
// ("index.html.br") and the entity tag's digest ("\"...-gz\""); empty for identity.
struct CodingNames {
  std::string_view header;
  std::string_view suffix;
};
CodingNames codingNames(AssetCoding coding);

// True when the "If-None-Match" list names `etag` (weak comparison) or is "*".
bool noneMatchHits(std::string_view ifNoneMatch, std::string_view etag);

}  // namespace ravo::api
