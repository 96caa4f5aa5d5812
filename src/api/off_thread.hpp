#pragma once
// Work that may block runs on pools of its own, so that the connection's I/O thread keeps
// serving: desktop calls (the firewall request waits up to a minute for the elevation prompt;
// clipboard and shell calls can stall) on one, the writes and digests of received files on
// another, so that a slow disk never holds up the desktop nor a prompt the disk. The coroutine
// resumes on its own executor; an exception thrown by the call is thrown there, at the co_await,
// as if the call ran in place.
#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <exception>
#include <type_traits>

namespace ravo::api {

boost::asio::thread_pool& blockingCallPool();
boost::asio::thread_pool& fileWorkPool();

// Callers pass a named callable: g++ 12 destroys a lambda temporary inside a co_await
// expression twice.
template <class R>
struct CompletionOf {
  using type = void(std::exception_ptr, R);
};
template <>
struct CompletionOf<void> {
  using type = void(std::exception_ptr);
};

template <class F>
auto offThread(boost::asio::thread_pool& pool, F call) {
  namespace asio = boost::asio;
  using R = std::invoke_result_t<F>;
  static_assert(std::is_void_v<R> || std::is_default_constructible_v<R>,
                "a failed call completes with an empty result next to its exception");
  return asio::async_initiate<const asio::use_awaitable_t<>, typename CompletionOf<R>::type>(
      [&pool](auto handler, F call) {
        // Keeps the caller's executor busy while the call runs elsewhere.
        auto work = asio::make_work_guard(asio::get_associated_executor(handler));
        asio::post(pool, [handler = std::move(handler), call = std::move(call),
                          work = std::move(work)]() mutable {
          auto home = work.get_executor();
          std::exception_ptr failure;
          if constexpr (std::is_void_v<R>) {
            try {
              call();
            } catch (...) {
              failure = std::current_exception();
            }
            asio::post(home, [handler = std::move(handler), failure]() mutable {
              std::move(handler)(failure);
            });
          } else {
            R result{};
            try {
              result = call();
            } catch (...) {
              failure = std::current_exception();
            }
            asio::post(home, [handler = std::move(handler), failure,
                              result = std::move(result)]() mutable {
              std::move(handler)(failure, std::move(result));
            });
          }
        });
      },
      asio::use_awaitable, std::move(call));
}

template <class F>
auto offThread(F call) {
  return offThread(blockingCallPool(), std::move(call));
}

}  // namespace ravo::api
