#pragma once
// Turns a QR code drawn with half blocks back into a picture, and reads it with zbarimg: the
// proof that what the terminal shows is a code a phone can scan.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace ravo::test {

// The block lines of `terminalText` (those drawn black on white) as rows of dark (true) and
// light modules, two rows a line; other lines and colour sequences are skipped.
inline std::vector<std::vector<bool>> blockModules(std::string_view terminalText) {
  constexpr std::string_view kBlackOnWhite = "\x1b[30;107m";
  std::vector<std::vector<bool>> rows;
  while (!terminalText.empty()) {
    const auto end = terminalText.find('\n');
    std::string_view line = terminalText.substr(0, end);
    terminalText = end == std::string_view::npos ? "" : terminalText.substr(end + 1);
    if (!line.starts_with(kBlackOnWhite)) continue;
    line.remove_prefix(kBlackOnWhite.size());
    std::vector<bool> top, bottom;
    while (!line.empty() && line.front() != '\x1b') {
      if (line.front() == ' ') {
        top.push_back(false), bottom.push_back(false);
        line.remove_prefix(1);
        continue;
      }
      const std::string_view glyph = line.substr(0, 3);  // each block is 3 bytes of UTF-8
      top.push_back(glyph == "█" || glyph == "▀");
      bottom.push_back(glyph == "█" || glyph == "▄");
      line.remove_prefix(3);
    }
    rows.push_back(std::move(top));
    rows.push_back(std::move(bottom));
  }
  return rows;
}

// A binary PGM of the modules, each `scale` pixels square.
inline std::string modulesPgm(const std::vector<std::vector<bool>>& rows, int scale = 6) {
  const std::size_t width = rows.empty() ? 0 : rows.front().size();
  std::string out = "P5\n" + std::to_string(width * scale) + " " +
                    std::to_string(rows.size() * scale) + "\n255\n";
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t x = 0; x < width; ++x)
      line.append(scale, x < row.size() && row[x] ? '\0' : '\xff');
    for (int i = 0; i < scale; ++i) out += line;
  }
  return out;
}

// What zbarimg reads from the code in `terminalText`: "QR-Code:<text>\n" per code found.
inline std::string decodeTerminalQr(std::string_view terminalText,
                                    const std::filesystem::path& scratch) {
  const auto image = scratch / "code.pgm";
  std::ofstream(image, std::ios::binary) << modulesPgm(blockModules(terminalText));
  const std::string command = "zbarimg --quiet '" + image.string() + "' 2>/dev/null";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

}  // namespace ravo::test
