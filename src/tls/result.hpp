#pragma once
// The result of a certificate operation: the value, or an error whose text the caller logs.
#include <boost/system/result.hpp>
#include <string>

namespace ravo::tls {

struct Error {
  std::string text;
};

template <class T>
using Result = boost::system::result<T, Error>;

// An Error can be built from a string, so a text result says which side it is on.
inline Result<std::string> textValue(std::string text) {
  return Result<std::string>(boost::system::in_place_value, std::move(text));
}

}  // namespace ravo::tls
