/*
 * Negotiates how a stored file is sent by parsing two request headers. Both go through one
 * splitter for comma-separated lists, which hands each trimmed member to a callback. Weights are
 * kept as whole thousandths, so they compare exactly, and a weight of 0 means refused.
 */
#include "api/asset_encoding.hpp"

#include <charconv>

#include "util/text.hpp"

namespace ravo::api {
namespace {

// Calls `each` with every comma-separated member of a header list, trimmed, empty ones skipped.
template <typename Fn>
void forEachMember(std::string_view list, Fn each) {
  while (!list.empty()) {
    const auto comma = list.find(',');
    const auto member = trimOws(list.substr(0, comma));
    if (!member.empty()) each(member);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}

// The q value of one "coding;q=0.5" member in thousandths; 1000 when absent, 0 when malformed.
int weightOf(std::string_view params) {
  while (!params.empty()) {
    const auto semicolon = params.find(';');
    const auto param = trimOws(params.substr(0, semicolon));
    if (param.size() > 2 && (param[0] == 'q' || param[0] == 'Q') && param[1] == '=') {
      const auto value = param.substr(2);
      double q = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), q);
      // The number must fill the whole value: "q=0.5x" gives 0 and so refuses the coding.
      if (ec != std::errc() || end != value.data() + value.size() || q < 0 || q > 1) return 0;
      // Adding 0.5 rounds to the nearest thousandth: 0.5 gives 500, while 0.0004 gives 0 and
      // counts as refused.
      return static_cast<int>(q * 1000 + 0.5);
    }
    if (semicolon == std::string_view::npos) break;
    params.remove_prefix(semicolon + 1);
  }
  return 1000;
}

}  // namespace

AssetCoding chooseCoding(std::string_view acceptEncoding, AssetCodings offered) {
  int br = -1, gzip = -1, any = -1;  // -1: not named
  forEachMember(acceptEncoding, [&](std::string_view member) {
    const auto semicolon = member.find(';');
    const auto coding = trimOws(member.substr(0, semicolon));
    const int weight =
        semicolon == std::string_view::npos ? 1000 : weightOf(member.substr(semicolon + 1));
    // A coding named twice keeps the weight of its last mention.
    if (equalsIgnoringAsciiCase(coding, "br"))
      br = weight;
    else if (equalsIgnoringAsciiCase(coding, "gzip") || equalsIgnoringAsciiCase(coding, "x-gzip"))
      gzip = weight;
    else if (coding == "*")
      any = weight;
  });
  // The wildcard fills in only codings that were not named, which is why -1 is kept apart from 0:
  // "gzip;q=0, *" leaves gzip refused and gives br 1000.
  if (br < 0) br = any;
  if (gzip < 0) gzip = any;
  if (!offered.br) br = 0;
  if (!offered.gzip) gzip = 0;
  // With "gzip, br;q=0.8" the weights are 1000 and 800, so gzip wins if it is on offer.
  if (br > 0 && br >= gzip) return AssetCoding::br;
  if (gzip > 0) return AssetCoding::gzip;
  return AssetCoding::identity;
}

CodingNames codingNames(AssetCoding coding) {
  switch (coding) {
    case AssetCoding::br:
      return {"br", "br"};
    case AssetCoding::gzip:
      return {"gzip", "gz"};
    case AssetCoding::identity:
      break;
  }
  return {};
}

// Strips "W/" from both sides and compares the rest, quotes included. The list is split at every
// comma, so an entity tag must not contain one.
bool noneMatchHits(std::string_view ifNoneMatch, std::string_view etag) {
  const auto opaque = [](std::string_view tag) {
    return tag.starts_with("W/") ? tag.substr(2) : tag;
  };
  bool hit = false;
  forEachMember(ifNoneMatch, [&](std::string_view member) {
    if (member == "*" || opaque(member) == opaque(etag)) hit = true;
  });
  return hit;
}

}  // namespace ravo::api
