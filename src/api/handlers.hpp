/*
 * Gives the handlers one common shape: a coroutine that takes the shared context and its own
 * request's exchange, and answers through that exchange rather than by a return value. Both arrive
 * by reference, so they must outlive the coroutine, including the time it is suspended.
 */
#pragma once
// Every route handler. Each runs on the request's coroutine with the exchange of its request;
// protected ones are reached only through the access check.
#include "api/context.hpp"
#include "http/exchange.hpp"

namespace ravo::api {

using http::Exchange;
// Nothing in such a coroutine runs until it is awaited or spawned.
template <class T>
using Task = boost::asio::awaitable<T>;

Task<void> handleIndex(Context& ctx, Exchange& ex);
Task<void> handleServiceWorker(Context& ctx, Exchange& ex);
// Only the view is copied into the coroutine, so the characters behind `file` must stay alive
// until it finishes.
Task<void> handleStatic(Context& ctx, Exchange& ex, std::string_view file);
Task<void> handlePing(Context& ctx, Exchange& ex);
Task<void> handleManifest(Context& ctx, Exchange& ex);
Task<void> handleMobileConfig(Context& ctx, Exchange& ex);
Task<void> handleCACert(Context& ctx, Exchange& ex);

Task<void> handleState(Context& ctx, Exchange& ex);
Task<void> handleShareTarget(Context& ctx, Exchange& ex);
Task<void> handleUpload(Context& ctx, Exchange& ex);
Task<void> handleText(Context& ctx, Exchange& ex);
Task<void> handleShortcut(Context& ctx, Exchange& ex);
Task<void> handleClip(Context& ctx, Exchange& ex);
Task<void> handleSeen(Context& ctx, Exchange& ex);
Task<void> handleDelete(Context& ctx, Exchange& ex);
Task<void> handleClear(Context& ctx, Exchange& ex);
// Takes the item's id from the request path itself, hence no extra parameter.
Task<void> handleFile(Context& ctx, Exchange& ex);
Task<void> handleTus(Context& ctx, Exchange& ex);

Task<void> handleSettings(Context& ctx, Exchange& ex);
Task<void> handleOpen(Context& ctx, Exchange& ex);
Task<void> handleCopy(Context& ctx, Exchange& ex);
Task<void> handleSendPaths(Context& ctx, Exchange& ex);
Task<void> handleOpenFolder(Context& ctx, Exchange& ex);
Task<void> handleFirewall(Context& ctx, Exchange& ex);
Task<void> handleNewToken(Context& ctx, Exchange& ex);
Task<void> handleOnceCode(Context& ctx, Exchange& ex);
Task<void> handleQuit(Context& ctx, Exchange& ex);

}  // namespace ravo::api
