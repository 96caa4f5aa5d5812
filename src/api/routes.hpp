#pragma once
// The route table shared by both listeners.
#include "api/context.hpp"
#include "http/router.hpp"

namespace ravo::api {

// A new router holding every route; each listener gets its own.
http::Router newMux(Context& ctx);

}  // namespace ravo::api
