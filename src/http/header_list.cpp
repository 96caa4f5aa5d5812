/*
 * Linear scans over one vector of pairs, so fields keep the order in which they were added and a
 * name may occur several times. Lookups hand out views into the stored strings, which hold only
 * until the list changes.
 */
#include "http/header_list.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace ravo::http {

std::optional<std::string_view> HeaderList::find(std::string_view name) const {
  for (const auto& [n, v] : fields_) {
    if (equalsIgnoringAsciiCase(n, name)) return std::string_view(v);
  }
  return std::nullopt;
}

std::vector<std::string_view> HeaderList::values(std::string_view name) const {
  std::vector<std::string_view> out;
  for (const auto& [n, v] : fields_) {
    if (equalsIgnoringAsciiCase(n, name)) out.emplace_back(v);
  }
  return out;
}

void HeaderList::set(std::string_view name, std::string_view value) {
  // Removing first puts the new field at the end of the list; neither argument may view a field
  // dropped here.
  remove(name);
  add(name, value);
}

void HeaderList::add(std::string_view name, std::string_view value) {
  fields_.emplace_back(std::string(name), std::string(value));
}

void HeaderList::remove(std::string_view name) {
  std::erase_if(fields_, [&](const Field& f) { return equalsIgnoringAsciiCase(f.first, name); });
}

}  // namespace ravo::http
