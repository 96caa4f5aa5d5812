#include "api/off_thread.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <stdexcept>
#include <string>

namespace ravo::api {
namespace {

namespace asio = boost::asio;

// Runs `body` as a coroutine to its end; what it threw, if anything.
template <class Body>
std::exception_ptr runCoroutine(Body body) {
  asio::io_context io;
  std::exception_ptr thrown;
  asio::co_spawn(io, std::move(body), [&thrown](std::exception_ptr e) { thrown = e; });
  io.run();
  return thrown;
}

TEST(OffThread, ResultsAndExceptionsComeBackToTheAwaitingCoroutine) {
  std::string result;
  std::string caught;
  auto body = [&]() -> asio::awaitable<void> {
    auto answer = [] { return std::string("done"); };
    result = co_await offThread(std::move(answer));
    auto failing = []() -> std::string { throw std::runtime_error("clipboard busy"); };
    try {
      co_await offThread(std::move(failing));
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    auto failingVoid = [] { throw std::logic_error("no shell"); };
    co_await offThread(std::move(failingVoid));
  };
  const std::exception_ptr thrown = runCoroutine(body);
  EXPECT_EQ(result, "done");
  EXPECT_EQ(caught, "clipboard busy");
  ASSERT_TRUE(thrown);
  EXPECT_THROW(std::rethrow_exception(thrown), std::logic_error);
}

}  // namespace
}  // namespace ravo::api
