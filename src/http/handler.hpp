#pragma once
#include <functional>

#include "http/exchange.hpp"

namespace ravo::http {

// What a listener runs for each request. The coroutine runs on the connection's strand.
using Handler = std::function<asio::awaitable<void>(Exchange&)>;

}  // namespace ravo::http
