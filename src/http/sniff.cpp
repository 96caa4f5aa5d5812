/*
 * Guesses a media type from the leading bytes of some content by running a fixed series of tests
 * and returning the first hit. HTML tags are tried first, then the table of masked byte patterns,
 * then the MP4, WebM and MP3 parsers, then the archive patterns. If all of them fail, the presence
 * of a binary control byte decides between a generic binary type and plain text. The tests share
 * no state, and input too short for a test simply does not match it.
 */
#include "http/sniff.hpp"

#include <array>
#include <cstdint>

namespace ravo::http {
namespace {

bool isWhitespaceByte(unsigned char b) {
  return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20;
}

// Tab, line feed, form feed, carriage return and escape (0x1B) are left out, so text with terminal
// colour codes still counts as text. So do bytes from 0x7F up, which keeps UTF-8 out of the binary
// class.
bool isBinaryDataByte(unsigned char b) {
  return b <= 0x08 || b == 0x0B || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F);
}

// The mask is applied to the input only, so a pattern byte under a 0x00 mask must itself be 0x00
// to match. A mask that is not empty must be as long as its pattern.
struct Signature {
  std::string_view pattern;
  std::string_view mask;  // "" for an exact match
  bool skipWhitespace = false;
  std::string_view type;
};

bool matches(std::string_view input, const Signature& sig) {
  std::size_t s = 0;
  if (sig.skipWhitespace) {
    while (s < input.size() && isWhitespaceByte(static_cast<unsigned char>(input[s]))) ++s;
  }
  // s never passes input.size(), so the subtraction cannot wrap, even for input that is all white
  // space.
  if (input.size() - s < sig.pattern.size()) return false;
  for (std::size_t p = 0; p < sig.pattern.size(); ++p) {
    const auto mask = sig.mask.empty() ? 0xFF : static_cast<unsigned char>(sig.mask[p]);
    // The casts keep bytes from 0x80 up from being sign-extended where char is signed; 0xFF would
    // otherwise compare as -1.
    if ((static_cast<unsigned char>(input[s + p]) & mask) !=
        static_cast<unsigned char>(sig.pattern[p])) {
      return false;
    }
  }
  return true;
}

using namespace std::string_view_literals;

// HTML tags: case-insensitive, after leading white space, closed by a blank or ">".
constexpr std::string_view kHtmlTags[] = {"<!DOCTYPE HTML",
                                          "<HTML",
                                          "<HEAD",
                                          "<SCRIPT",
                                          "<IFRAME",
                                          "<H1",
                                          "<DIV",
                                          "<FONT",
                                          "<TABLE",
                                          "<A",
                                          "<STYLE",
                                          "<TITLE",
                                          "<B",
                                          "<BODY",
                                          "<BR",
                                          "<P",
                                          "<!--"};

// Only the input is folded to upper case, so the tags in the table must be written in upper case.
bool matchesHtmlTag(std::string_view input, std::string_view tag) {
  std::size_t s = 0;
  while (s < input.size() && isWhitespaceByte(static_cast<unsigned char>(input[s]))) ++s;
  // The extra byte is the one that closes the tag: "<b" alone is too short for "<B", while "<b>"
  // fits.
  if (input.size() - s < tag.size() + 1) return false;
  for (std::size_t p = 0; p < tag.size(); ++p) {
    unsigned char c = static_cast<unsigned char>(input[s + p]);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c != static_cast<unsigned char>(tag[p])) return false;
  }
  // The closing byte keeps a short tag from matching a longer one: "<br>" fails "<B" on its 'r'
  // and is found later as "<BR".
  const char end = input[s + tag.size()];
  return end == ' ' || end == '>';
}

// The sv suffix keeps embedded zero bytes in the length; as plain C strings the icon patterns
// would be empty and match everything. The literals are split before "AIFF" and "AVI " because a
// \x escape takes every hex digit after it, and 'A' is one.
const Signature kOtherSignatures[] = {
    {"<?xml"sv, ""sv, true, "text/xml; charset=utf-8"sv},
    {"%PDF-"sv, ""sv, false, "application/pdf"sv},
    {"%!PS-Adobe-"sv, ""sv, false, "application/postscript"sv},
    {"\xFE\xFF\x00\x00"sv, "\xFF\xFF\x00\x00"sv, false, "text/plain; charset=utf-16be"sv},
    {"\xFF\xFE\x00\x00"sv, "\xFF\xFF\x00\x00"sv, false, "text/plain; charset=utf-16le"sv},
    {"\xEF\xBB\xBF\x00"sv, "\xFF\xFF\xFF\x00"sv, false, "text/plain; charset=utf-8"sv},
    // images
    {"\x00\x00\x01\x00"sv, ""sv, false, "image/x-icon"sv},
    {"\x00\x00\x02\x00"sv, ""sv, false, "image/x-icon"sv},
    {"BM"sv, ""sv, false, "image/bmp"sv},
    {"GIF87a"sv, ""sv, false, "image/gif"sv},
    {"GIF89a"sv, ""sv, false, "image/gif"sv},
    {"RIFF\x00\x00\x00\x00WEBPVP"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv,
     false, "image/webp"sv},
    {"\x89PNG\r\n\x1A\n"sv, ""sv, false, "image/png"sv},
    {"\xFF\xD8\xFF"sv, ""sv, false, "image/jpeg"sv},
    // audio and video
    {"FORM\x00\x00\x00\x00"
     "AIFF"sv,
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, false, "audio/aiff"sv},
    {"ID3"sv, ""sv, false, "audio/mpeg"sv},
    {"OggS\x00"sv, ""sv, false, "application/ogg"sv},
    {"MThd\x00\x00\x00\x06"sv, ""sv, false, "audio/midi"sv},
    {"RIFF\x00\x00\x00\x00"
     "AVI "sv,
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, false, "video/avi"sv},
    {"RIFF\x00\x00\x00\x00"
     "WAVE"sv,
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, false, "audio/wave"sv},
};

// Tested after the audio and video table, before the archives.
const Signature kArchiveSignatures[] = {
    {"\x1F\x8B\x08"sv, ""sv, false, "application/x-gzip"sv},
    {"PK\x03\x04"sv, ""sv, false, "application/zip"sv},
    {"Rar \x1A\x07\x00"sv, ""sv, false, "application/x-rar-compressed"sv},
};

unsigned char at(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

bool matchesMp4(std::string_view s) {
  if (s.size() < 12) return false;
  const std::uint32_t boxSize = (std::uint32_t{at(s, 0)} << 24) | (std::uint32_t{at(s, 1)} << 16) |
                                (std::uint32_t{at(s, 2)} << 8) | at(s, 3);
  // The whole box must lie within the bytes given, which also bounds the loop below.
  if (s.size() < boxSize || boxSize % 4 != 0) return false;
  if (s.substr(4, 4) != "ftyp") return false;
  if (s.substr(8, 3) == "mp4") return true;
  // Starts at 16 to step over the four bytes after the major brand. A box of 24 bytes has its
  // brands read at 16 and 20; three letters are compared, so "mp41" and "mp42" both match.
  for (std::size_t read = 16; read < boxSize; read += 4) {
    if (read + 3 <= s.size() && s.substr(read, 3) == "mp4") return true;
  }
  return false;
}

bool matchesWebm(std::string_view s) {
  if (s.size() < 4 || s.substr(0, 4) != "\x1A\x45\xDF\xA3"sv) return false;
  std::size_t iter = 4;
  while (iter < s.size() && iter < 38) {
    // Looks for the element ID 42 82, then steps over its length field to reach the value.
    if (iter + 1 < s.size() && at(s, iter) == 0x42 && at(s, iter + 1) == 0x82) {
      iter += 2;
      if (iter >= s.size()) break;
      // The length of a vint is one more than the leading zero bits of its first byte.
      std::size_t numberSize = 1;
      // A first byte of 0x84 has its top bit set and gives size 1; 0x40 gives size 2. The size
      // stops at 8.
      for (unsigned mask = 0x80;
           numberSize < 8 && numberSize < s.size() && (at(s, iter) & mask) == 0; mask >>= 1) {
        ++numberSize;
      }
      iter += numberSize;
      if (iter + 4 >= s.size()) break;
      // The value may be padded with zero bytes in front.
      std::size_t o = iter;
      while (o < s.size() && at(s, o) == 0) ++o;
      if (o + 4 <= s.size() && s.substr(o, 4) == "webm") return true;
    }
    ++iter;
  }
  return false;
}

// Rejecting rate index 15 and sample rate index 3 here is also what keeps the caller's table
// lookups in range.
bool matchesMp3Header(std::string_view s, std::size_t o) {
  if (s.size() < o + 4) return false;
  if (at(s, o) != 0xFF || (at(s, o + 1) & 0xE0) != 0xE0) return false;
  const int layer = (at(s, o + 1) & 0x06) >> 1;
  if (layer == 0) return false;
  if (((at(s, o + 2) & 0xF0) >> 4) == 15) return false;
  if (((at(s, o + 2) & 0x0C) >> 2) == 3) return false;
  // Only layer bits of 1 pass: (4 - 1) & 3 is 3, while 2 and 3 give 2 and 1.
  return ((4 - layer) & 0x03) == 3;  // layer III only
}

// Two set sync bytes are weak evidence, so the frame's length is computed from its header and a
// second valid header must follow at that offset.
bool matchesMp3WithoutId3(std::string_view s) {
  if (!matchesMp3Header(s, 0)) return false;
  constexpr std::array<int, 15> kMp3Rates = {0,      32000,  40000,  48000,  56000,
                                             64000,  80000,  96000,  112000, 128000,
                                             160000, 192000, 224000, 256000, 320000};
  constexpr std::array<int, 15> kMp25Rates = {0,     8000,   16000,  24000,  32000,
                                              40000, 48000,  56000,  64000,  80000,
                                              96000, 112000, 128000, 144000, 160000};
  constexpr std::array<int, 3> kSampleRates = {44100, 48000, 32000};
  const int version = (at(s, 1) & 0x18) >> 3;
  const int rateIndex = (at(s, 2) & 0xF0) >> 4;
  const int bitRate = (version & 0x01) != 0 ? kMp25Rates[rateIndex] : kMp3Rates[rateIndex];
  const int frequency = kSampleRates[(at(s, 2) & 0x0C) >> 2];
  const int pad = (at(s, 2) & 0x02) >> 1;
  std::size_t frameSize =
      static_cast<std::size_t>(bitRate * (version == 1 ? 72 : 144) / frequency) + pad;
  // A rate index of 0 gives a bit rate of 0 and a size of at most 1, which ends here instead of
  // testing the first header against itself.
  if (frameSize < 4 || frameSize > s.size()) return false;
  return matchesMp3Header(s, frameSize);
}

}  // namespace

std::string sniffContentType(std::string_view header) {
  header = header.substr(0, kSniffLength);
  for (std::string_view tag : kHtmlTags) {
    if (matchesHtmlTag(header, tag)) return "text/html; charset=utf-8";
  }
  for (const Signature& sig : kOtherSignatures) {
    if (matches(header, sig)) return std::string(sig.type);
  }
  if (matchesMp4(header)) return "video/mp4";
  if (matchesWebm(header)) return "video/webm";
  if (matchesMp3WithoutId3(header)) return "audio/mpeg";
  for (const Signature& sig : kArchiveSignatures) {
    if (matches(header, sig)) return std::string(sig.type);
  }
  // Must stay behind the byte order mark patterns: UTF-16 text usually holds zero bytes, which
  // would make it binary here. Empty input skips the loop and is reported as text.
  for (char c : header) {
    if (isBinaryDataByte(static_cast<unsigned char>(c))) return "application/octet-stream";
  }
  return "text/plain; charset=utf-8";
}

}  // namespace ravo::http
