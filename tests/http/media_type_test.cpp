/*
 * Checks the header value parser and the file name helper against tables of inputs and expected
 * results. One loop feeds each text to parseMediaType and compares the type, the parameter map and
 * the validity flag; the other runs lastPathElement over its own table. Rows share no state, so
 * their order doesn't matter.
 */
#include "http/media_type.hpp"

#include <gtest/gtest.h>

namespace ravo::http {
namespace {

TEST(MediaType, ParsesTypesAndParameters) {
  struct Case {
    std::string_view text;
    std::string type;
    std::map<std::string, std::string> params;
    // False doesn't imply an empty type: `text/plain; charset` keeps its type and loses its
    // parameters, while `a/b/c` loses both. An extended value in ISO-8859-9 is dropped without
    // making the header invalid.
    bool valid;
  };
  const Case cases[] = {
      {"multipart/form-data; boundary=abc", "multipart/form-data", {{"boundary", "abc"}}, true},
      {" Multipart/Form-Data ;BOUNDARY=\"a b\"",
       "multipart/form-data",
       {{"boundary", "a b"}},
       true},
      {"text/plain;", "text/plain", {}, true},
      {"form-data; name=\"f\"; filename=\"Fotoğraf 1.jpg\"",
       "form-data",
       {{"name", "f"}, {"filename", "Fotoğraf 1.jpg"}},
       true},
      {"form-data; name=f; filename=Fotoğraf.jpg",
       "form-data",
       {{"name", "f"}, {"filename", "Fotoğraf.jpg"}},
       true},
      {"attachment; filename=\"a.txt\"; filename*=UTF-8''%E2%82%AC%20rates.txt",
       "attachment",
       {{"filename", "€ rates.txt"}},
       true},
      {"attachment; filename*0*=UTF-8''%C3%BC; filename*1=ber.txt",
       "attachment",
       {{"filename", "über.txt"}},
       true},
      {"attachment; filename*=ISO-8859-9''x", "attachment", {}, true},
      // Windows paths from old browsers keep their unescaped backslashes; escaped quotes work.
      {"form-data; filename=\"C:\\dev\\a.txt\"",
       "form-data",
       {{"filename", "C:\\dev\\a.txt"}},
       true},
      {"form-data; filename=\"say \\\"hi\\\"\"", "form-data", {{"filename", "say \"hi\""}}, true},
      {"text/plain; charset", "text/plain", {}, false},
      {"text/plain; a=1; a=2", "text/plain", {}, false},
      {"text/plain; a=\"open", "text/plain", {}, false},
      {"a/b/c", "", {}, false},
      {"", "", {}, false},
      {"/x", "", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const MediaType m = parseMediaType(c.text);
    EXPECT_EQ(m.type, c.type);
    EXPECT_EQ(m.params, c.params);
    EXPECT_EQ(m.paramsValid, c.valid);
  }
}

TEST(MediaType, LastPathElement) {
  // Either slash and a drive prefix end a directory part, so `C:name.txt` gives `name.txt`. A
  // trailing separator is ignored, so `dir/` gives `dir`. Input made only of slashes gives one
  // backslash, and empty input stays empty.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"photo.jpg", "photo.jpg"},
      {"a/b/c.txt", "c.txt"},
      {"a\\b\\c.txt", "c.txt"},
      {"C:name.txt", "name.txt"},
      {"C:\\x\\y.png", "y.png"},
      {"dir/", "dir"},
      {"../../etc/passwd", "passwd"},
      {"///", "\\"},
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(lastPathElement(in), out) << in;
}

}  // namespace
}  // namespace ravo::http
