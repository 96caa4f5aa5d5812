#pragma once
// A small HTTP/1.1 client for talking to another instance of the program on this machine.
#include <boost/system/result.hpp>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "http/header_list.hpp"

namespace ravo::http {

struct ClientReply {
  int status = 0;
  std::string body;
};

// Sends one request to 127.0.0.1:port; `timeout` bounds the whole exchange (connect, send,
// receive). Blocks the calling thread.
boost::system::result<ClientReply> requestLoopback(std::uint16_t port, std::string_view method,
                                                   std::string_view target,
                                                   const HeaderList& fields, std::string_view body,
                                                   std::chrono::milliseconds timeout);

}  // namespace ravo::http
