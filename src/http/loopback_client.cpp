/*
 * Runs one HTTP request as a chain of asynchronous steps, connect, write, read, on an io_context
 * private to the call. The calling thread drives that context itself, which lets a single deadline
 * cover all the steps. The steps share the local request, response and result by reference.
 */
#include "http/loopback_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

namespace ravo::http {

boost::system::result<ClientReply> requestLoopback(std::uint16_t port, std::string_view method,
                                                   std::string_view target,
                                                   const HeaderList& fields, std::string_view body,
                                                   std::chrono::milliseconds timeout) {
  namespace asio = boost::asio;
  namespace bhttp = boost::beast::http;
  using tcp = asio::ip::tcp;

  asio::io_context io;
  tcp::socket socket(io);
  boost::beast::flat_buffer buffer;
  bhttp::request<bhttp::string_body> request(bhttp::string_to_verb(method), target, 11);
  request.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
  request.set(bhttp::field::connection, "close");
  // The caller's fields come after the defaults, so a Host or Connection among them replaces the
  // one set above.
  for (const auto& [name, value] : fields.fields()) request.set(name, value);
  request.body() = std::string(body);
  // Derives the length header from the body, so the body must be set by now.
  request.prepare_payload();
  bhttp::response<bhttp::string_body> response;
  // Stays in place if the deadline passes before a handler has stored an outcome.
  boost::system::error_code result = asio::error::timed_out;

  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  socket.async_connect(endpoint, [&](boost::system::error_code ec) {
    if (ec) {
      result = ec;
      return;
    }
    bhttp::async_write(socket, request, [&](boost::system::error_code ec, std::size_t) {
      if (ec) {
        result = ec;
        return;
      }
      bhttp::async_read(socket, buffer, response,
                        [&](boost::system::error_code ec, std::size_t) { result = ec; });
    });
  });
  // Returns early once the chain has ended. After a timeout the unfinished handlers are destroyed
  // with the context and never run, so their references to these locals are not used.
  io.run_for(timeout);
  if (result) return result;
  return ClientReply{static_cast<int>(response.result_int()), std::move(response.body())};
}

}  // namespace ravo::http
