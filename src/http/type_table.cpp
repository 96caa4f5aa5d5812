/*
 * Keeps two maps in step: from extension to content type, and from a type's essence back to its
 * extensions. One table serves the whole process behind a shared mutex: initTypeTable fills it
 * under the exclusive lock, and the two lookups read it under shared locks. Every entry goes in
 * through addType, where a later entry replaces an earlier one for the same extension, so the
 * order of loading decides which source wins.
 */
#include "http/type_table.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>

#include "util/text.hpp"

namespace ravo::http {
namespace {

constexpr std::pair<std::string_view, std::string_view> kOwnTypes[] = {
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".png", "image/png"},
    {".gif", "image/gif"},
    {".heic", "image/heic"},
    {".heif", "image/heif"},
    {".webp", "image/webp"},
    {".mp4", "video/mp4"},
    {".mov", "video/quicktime"},
    {".m4v", "video/x-m4v"},
    {".pdf", "application/pdf"},
    {".txt", "text/plain; charset=utf-8"},
    {".mp3", "audio/mpeg"},
    {".m4a", "audio/mp4"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {".zip", "application/zip"},
    {".csv", "text/csv"},
    {".html", "text/html; charset=utf-8"},
    {".ico", "image/x-icon"},
    {".js", "text/javascript; charset=utf-8"},
};

struct Table {
  std::shared_mutex mutex;
  std::map<std::string, std::string> typeOf;                  // lower-case extension -> type
  std::map<std::string, std::set<std::string>> extensionsOf;  // essence -> extensions
};

Table& table() {
  static Table t;
  return t;
}

// Cuts parameters off and folds case, so "Text/HTML; charset=utf-8" and "text/html" share the key
// "text/html". Without a ";" find gives npos and substr keeps the whole text.
std::string essenceOf(std::string_view type) {
  return asciiLowercase(trimOws(type.substr(0, type.find(';'))));
}

void addType(Table& t, std::string extension, std::string type) {
  if (type.starts_with("text/") && type.find("charset=") == std::string::npos) {
    type += "; charset=utf-8";
  }
  extension = asciiLowercase(extension);
  // An extension belongs to one type at a time: it leaves the old type's set before joining the
  // new one, or extensionsByType would still list it under the replaced type.
  if (auto old = t.typeOf.find(extension); old != t.typeOf.end()) {
    t.extensionsOf[essenceOf(old->second)].erase(extension);
  }
  t.extensionsOf[essenceOf(type)].insert(extension);
  t.typeOf[extension] = std::move(type);
}

// mime.types lines: "type ext ext ...", "#" comments.
void loadRegistry(Table& t, const std::filesystem::path& registry) {
  // A file that cannot be opened ends the loop at once and adds nothing; the other sources still
  // load.
  std::ifstream in(registry);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      std::size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      if (i > start) words.push_back(line.substr(start, i - start));
    }
    // Registry extensions have no dot, so one is put in front to match the table's keys. A line
    // with a type alone adds nothing.
    for (std::size_t w = 1; w < words.size(); ++w) addType(t, "." + words[w], words[0]);
  }
}

}  // namespace

void initTypeTable(const std::filesystem::path& registry,
                   const std::vector<std::pair<std::string, std::string>>& registered) {
  Table& t = table();
  std::unique_lock lock(t.mutex);
  t.typeOf.clear();
  t.extensionsOf.clear();
  loadRegistry(t, registry);
  for (const auto& [extension, type] : registered) addType(t, extension, type);
  for (auto [extension, type] : kOwnTypes) addType(t, std::string(extension), std::string(type));
}

std::string typeByExtension(std::string_view extension) {
  Table& t = table();
  std::shared_lock lock(t.mutex);
  auto it = t.typeOf.find(asciiLowercase(extension));
  // Returns a copy, made while the shared lock is still held.
  return it == t.typeOf.end() ? std::string() : it->second;
}

std::string_view extensionOf(std::string_view name) {
  const auto dot = name.rfind('.');
  const auto slash = name.find_last_of("/\\");
  // A dot before the last separator belongs to a directory: "a.b/c" has its dot at 1 and its slash
  // at 3, so the result is empty.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return name.substr(dot);
}

std::vector<std::string> extensionsByType(std::string_view type) {
  Table& t = table();
  std::shared_lock lock(t.mutex);
  auto it = t.extensionsOf.find(essenceOf(type));
  if (it == t.extensionsOf.end()) return {};
  return {it->second.begin(), it->second.end()};
}

}  // namespace ravo::http
