/*
 * Checks the MIME type that sniffContentType names for given leading bytes, charset parameter
 * included. A table pairs inputs with expected types, covering signatures, near misses that fall
 * back to plain text, and binary data; a second test pins how far into the input the function
 * looks.
 */
#include "http/sniff.hpp"

#include <gtest/gtest.h>

namespace ravo::http {
namespace {

using namespace std::string_literals;

TEST(Sniff, SignaturesOfTheStandardTable) {
  // The "s" suffix keeps the zero bytes, where a conversion from const char* would stop at the
  // first. The leading size, 0x18 = 24, covers the whole string: 4 + 8 + 4 + 8 bytes.
  const std::string mp4 = "\x00\x00\x00\x18"s + "ftypisom" + "\x00\x00\x02\x00"s + "isommp41";
  const std::string webm = "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm\x42"s;
  // A layer III frame header, and the next one where the standard's frame size puts it (its
  // bit-rate table for this header gives 80 kbit/s at 44.1 kHz: 261 bytes).
  std::string mp3 = "\xFF\xFB\x90\x00"s + std::string(257, '\x11') + "\xFF\xFB\x90\x00"s;
  // The AIFF and AVI literals are split because a hex escape takes in each hex digit after it:
  // "\x00AIFF" would start with the single character \x00A.
  const std::pair<std::string, std::string_view> cases[] = {
      {"<!DOCTYPE html><p>", "text/html; charset=utf-8"},
      {" \n\t<HtMl>", "text/html; charset=utf-8"},
      {"<b>bold", "text/html; charset=utf-8"},
      {"<!--x", "text/plain; charset=utf-8"},  // "<!--" needs a blank or ">" after it
      {"<!-- x", "text/html; charset=utf-8"},
      {"<html", "text/plain; charset=utf-8"},  // no closing byte yet
      {"<bx>", "text/plain; charset=utf-8"},
      {"  <?xml version", "text/xml; charset=utf-8"},
      {"%PDF-1.7", "application/pdf"},
      {"%!PS-Adobe-3.0", "application/postscript"},
      {"\xFE\xFF\x00h"s, "text/plain; charset=utf-16be"},
      {"\xFF\xFEh\x00"s, "text/plain; charset=utf-16le"},
      {"\xEF\xBB\xBFmerhaba", "text/plain; charset=utf-8"},
      {"\x00\x00\x01\x00\x01"s, "image/x-icon"},
      {"BM\x00\x01"s, "image/bmp"},
      {"GIF89a..", "image/gif"},
      {"RIFF\x10\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"\x89PNG\r\n\x1A\n\x00\x00"s, "image/png"},
      {"\xFF\xD8\xFF\xE0"s, "image/jpeg"},
      {"FORM\x00\x00\x00\x00"
       "AIFF"s,
       "audio/aiff"},
      {"ID3\x03"s, "audio/mpeg"},
      {"OggS\x00\x02"s, "application/ogg"},
      {"MThd\x00\x00\x00\x06"s, "audio/midi"},
      {"RIFF\x00\x00\x00\x00"
       "AVI LIST"s,
       "video/avi"},
      {"RIFF\x00\x00\x00\x00"
       "WAVEfmt "s,
       "audio/wave"},
      {mp4, "video/mp4"},
      {webm, "video/webm"},
      {mp3, "audio/mpeg"},
      {"\x1F\x8B\x08\x00"s, "application/x-gzip"},
      {"PK\x03\x04"s, "application/zip"},
      {"Rar \x1A\x07\x00"s, "application/x-rar-compressed"},
      {"plain text, Türkçe", "text/plain; charset=utf-8"},
      {"", "text/plain; charset=utf-8"},
      {"text\x01"s, "application/octet-stream"},
      {"\x1B[0m ansi is text"s, "text/plain; charset=utf-8"},
  };
  for (const auto& [input, type] : cases) EXPECT_EQ(sniffContentType(input), type) << input;
}

TEST(Sniff, LooksOnlyAtTheFirst512Bytes) {
  // The control byte has index 512, just past the window, so only letters count.
  EXPECT_EQ(sniffContentType(std::string(512, 'a') + "\x01"), "text/plain; charset=utf-8");
  // One letter fewer moves it to index 511, the last byte looked at, and it alone makes the input
  // binary.
  EXPECT_EQ(sniffContentType(std::string(511, 'a') + "\x01"), "application/octet-stream");
}

}  // namespace
}  // namespace ravo::http
