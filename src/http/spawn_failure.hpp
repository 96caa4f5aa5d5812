#pragma once
// What a spawned coroutine threw is reported one way: a log line with the error's text. Nothing
// goes past the spawn's completion; an exception that reached io_context::run would end the
// program.
#include <boost/system/error_code.hpp>
#include <exception>
#include <string>
#include <string_view>

namespace ravo::http {

// The text of the exception in `failure`; "unknown error" for one that is no std::exception.
std::string failureText(std::exception_ptr failure);

// The completion of a co_spawn: logs "<what>: <text>" when the coroutine threw. For a listener's
// coroutine, also the error with which accepting ended (none when it was closed on purpose).
struct LogFailure {
  std::string_view what;  // a literal, such as "https: connection"
  void operator()(std::exception_ptr failure) const;
  void operator()(std::exception_ptr failure, boost::system::error_code ended) const;
};

}  // namespace ravo::http
