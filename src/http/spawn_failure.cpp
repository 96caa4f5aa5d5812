/*
 * Turns the outcome of a finished coroutine into at most one log line, and stays silent on
 * success.
 */
#include "http/spawn_failure.hpp"

#include <boost/asio/error.hpp>

#include "platform/error_text.hpp"
#include "util/log.hpp"

namespace ravo::http {

// `failure` must not be null, since rethrowing a null pointer is undefined; LogFailure tests it
// first.
std::string failureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

void LogFailure::operator()(std::exception_ptr failure) const {
  if (failure) logLine(std::string(what) + ": " + failureText(failure));
}

void LogFailure::operator()(std::exception_ptr failure, boost::system::error_code ended) const {
  if (failure) {
    (*this)(failure);
  } else if (ended && ended != boost::asio::error::operation_aborted) {
    logLine(std::string(what) + ": " + errorText(ended));
  }
}

}  // namespace ravo::http
