#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>

#include "http/sessions.hpp"
#include "http/spawn_failure.hpp"

namespace ravo::http {

void startSession(const asio::any_io_executor& executor, asio::awaitable<void> session,
                  std::shared_ptr<ConnectionSlot> slot, std::string_view what) {
  // The coroutine's cancellation state lives in the signal's handler memory until the spawn's
  // very end: the completion holds the slot, and the signal with it, as long as that.
  auto cancellation = slot->cancellation().slot();
  asio::co_spawn(executor, std::move(session),
                 asio::bind_cancellation_slot(cancellation,
                                              [slot = std::move(slot), log = LogFailure{what}](
                                                  std::exception_ptr failure) { log(failure); }));
}

}  // namespace ravo::http
