#pragma once
// Desktop calls that may block (the firewall request waits up to a minute for the elevation
// prompt; clipboard and shell calls can stall) run on a small pool of their own, so that the
// connection's executor keeps serving other requests. The coroutine resumes on its own executor.
#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <type_traits>

namespace ravo::api {

boost::asio::thread_pool& blockingCallPool();

// Callers pass a named callable: g++ 12 destroys a lambda temporary inside a co_await
// expression twice.
template <class R>
struct CompletionOf {
  using type = void(R);
};
template <>
struct CompletionOf<void> {
  using type = void();
};

template <class F>
auto offThread(F call) {
  namespace asio = boost::asio;
  using R = std::invoke_result_t<F>;
  return asio::async_initiate<const asio::use_awaitable_t<>, typename CompletionOf<R>::type>(
      [](auto handler, F call) {
        // Keeps the caller's executor busy while the call runs elsewhere.
        auto work = asio::make_work_guard(asio::get_associated_executor(handler));
        asio::post(blockingCallPool(), [handler = std::move(handler), call = std::move(call),
                                        work = std::move(work)]() mutable {
          auto home = work.get_executor();
          if constexpr (std::is_void_v<R>) {
            call();
            asio::post(home, [handler = std::move(handler)]() mutable { std::move(handler)(); });
          } else {
            asio::post(home, [handler = std::move(handler), result = call()]() mutable {
              std::move(handler)(std::move(result));
            });
          }
        });
      },
      asio::use_awaitable, std::move(call));
}

}  // namespace ravo::api
