#pragma once
// An ordered list of HTTP header fields with ASCII-case-insensitive names.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravo::http {

class HeaderList {
 public:
  using Field = std::pair<std::string, std::string>;

  // The first value of `name`, or nullopt.
  std::optional<std::string_view> find(std::string_view name) const;
  // The first value of `name`, or "".
  std::string_view value(std::string_view name) const { return find(name).value_or(""); }
  bool has(std::string_view name) const { return find(name).has_value(); }
  std::vector<std::string_view> values(std::string_view name) const;

  // Replaces every field of that name by one field.
  void set(std::string_view name, std::string_view value);
  void add(std::string_view name, std::string_view value);
  void remove(std::string_view name);
  // Room for `n` fields, so that a head of a few fields grows its list once.
  void reserve(std::size_t n) { fields_.reserve(n); }

  const std::vector<Field>& fields() const { return fields_; }

 private:
  std::vector<Field> fields_;
};

}  // namespace ravo::http
