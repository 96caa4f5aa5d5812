#pragma once
// The completion token of the engine's awaited socket and timer operations: an error comes back
// as the first value of a tuple instead of an exception, so a closed connection is a plain branch.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace ravo::http {

inline constexpr auto kUseTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

}  // namespace ravo::http
