// Resumable uploads under "/api/tus/": the open tus 1.0.0 protocol with its creation,
// termination, checksum and expiration extensions, so that a transfer that breaks continues
// where it stopped. Every 204 to a PATCH is a durable checkpoint: the bytes are on the disk and
// the offset in the upload's record before the reply leaves.
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <charconv>
#include <map>
#include <vector>

#include "api/access_guard.hpp"
#include "api/byte_source.hpp"
#include "api/copy_to_file.hpp"
#include "api/handlers.hpp"
#include "api/off_thread.hpp"
#include "api/save_part.hpp"
#include "api/text_delivery.hpp"
#include "api/tus_uploads.hpp"
#include "http/reply.hpp"
#include "http/response_head.hpp"
#include "platform/durable_file.hpp"
#include "platform/file_sync.hpp"
#include "platform/utf8_path.hpp"
#include "store/file_naming.hpp"
#include "store/subfolders.hpp"
#include "util/base64.hpp"
#include "util/digest.hpp"
#include "util/text.hpp"
#include "util/token.hpp"

namespace ravo::api {
namespace {

constexpr std::string_view kPrefix = "/api/tus/";
constexpr std::string_view kSource = "app";  // the page is the only client of this route
constexpr std::int64_t kReserve = std::int64_t{1} << 30;  // kept free on the save folder's disk
constexpr std::size_t kChunk = 1024 * 1024;
// How long a request waits for an earlier PATCH of the same upload to end (a client retrying
// after a cut connection, before the server saw the cut).
constexpr auto kClaimWait = std::chrono::seconds(5);
constexpr auto kClaimPoll = std::chrono::milliseconds(20);

std::optional<std::int64_t> parseCount(std::string_view text) {
  std::int64_t value = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// "key base64,key base64,key" into a map of decoded values; nullopt when a value is no Base64.
std::optional<std::map<std::string, std::string>> parseMetadata(std::string_view text) {
  std::map<std::string, std::string> out;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view pair = trimOws(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (pair.empty()) continue;
    const auto space = pair.find(' ');
    const std::string key(pair.substr(0, space));
    if (space == std::string_view::npos) {
      out[key] = "";
      continue;
    }
    auto value = decodeBase64(trimOws(pair.substr(space + 1)));
    if (!value) return std::nullopt;
    out[key] = std::move(*value);
  }
  return out;
}

// The free space of the save folder's disk that uploads may still take.
std::int64_t maxSize(Context& ctx) {
  std::error_code ec;
  const auto space = std::filesystem::space(pathFromUtf8(ctx.config.get().SaveDir), ec);
  if (ec) return 0;
  const auto available = static_cast<std::int64_t>(space.available);
  return std::max<std::int64_t>(0, available - kReserve - ctx.uploads->owed());
}

std::string expiresField(std::int64_t expiresMs) {
  return http::httpDate(static_cast<std::time_t>(expiresMs / 1000));
}

Task<void> replyStatus(Exchange& ex, int status) {
  co_await ex.writeHead(status, 0);
  co_await ex.finish();
}

// Waits until this request holds the upload; false when it is still busy after kClaimWait.
Task<bool> claimUpload(Context& ctx, const std::string& id) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  const auto end = std::chrono::steady_clock::now() + kClaimWait;
  while (!ctx.uploads->claim(id)) {
    if (std::chrono::steady_clock::now() >= end) co_return false;
    timer.expires_after(kClaimPoll);
    co_await timer.async_wait(boost::asio::use_awaitable);
  }
  co_return true;
}

// Claims an existing upload for this request, answering 404 or 409 itself when it cannot.
Task<bool> takeUpload(Context& ctx, Exchange& ex, const std::string& id) {
  if (!ctx.uploads->find(id)) {
    co_await http::replyError(ex, 404, "yükleme bulunamadı");
    co_return false;
  }
  const bool claimed = co_await claimUpload(ctx, id);
  if (!claimed) co_await http::replyError(ex, 409, "yükleme başka bir istekte sürüyor");
  co_return claimed;
}

struct ClaimedUpload {
  Context& ctx;
  std::string id;
  ~ClaimedUpload() { ctx.uploads->release(id); }
};

// The digest of the partial file's first `offset` bytes, read back after a restart.
std::optional<Digest> digestOfFile(const std::filesystem::path& path, std::int64_t offset) {
  std::error_code ec;
  std::FILE* file = openForUpdate(path, ec);
  if (!file) return std::nullopt;
  Digest digest;
  std::vector<char> buffer(kChunk);
  std::int64_t left = offset;
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, kChunk));
    const std::size_t got = std::fread(buffer.data(), 1, want, file);
    if (got == 0) break;
    digest.update(std::span(buffer.data(), got));
    left -= static_cast<std::int64_t>(got);
  }
  std::fclose(file);
  if (left != 0) return std::nullopt;
  return digest;
}

Task<void> handleCreate(Context& ctx, Exchange& ex) {
  const http::Request& request = ex.request();
  const auto length = parseCount(request.headers.value("Upload-Length"));
  if (!length) {
    co_await http::replyError(ex, 400, "Upload-Length eksik ya da geçersiz");
    co_return;
  }
  const std::int64_t free = maxSize(ctx);
  if (*length > free) {
    co_await http::replyError(
        ex, 413,
        "yer yok: " + std::to_string(*length) + " gerekiyor, " + std::to_string(free) + " boş");
    co_return;
  }
  const auto metadata = parseMetadata(request.headers.value("Upload-Metadata"));
  if (!metadata) {
    co_await http::replyError(ex, 400, "Upload-Metadata geçersiz");
    co_return;
  }
  auto member = [&](const char* key) {
    const auto it = metadata->find(key);
    return it == metadata->end() ? std::string() : it->second;
  };
  TusUpload upload;
  upload.id = randToken(20);
  upload.length = *length;
  upload.name = member("filename");
  upload.type = member("filetype");
  upload.relpath = member("relpath");
  upload.to = member("to");
  if (upload.to.empty()) upload.to = isLoopback(request) ? "phone" : "pc";
  if (!knownDestination(upload.to)) {
    co_await http::replyError(ex, 400, kUnknownDestination);
    co_return;
  }
  upload.folder = dirFor(pathFromUtf8(ctx.config.get().SaveDir), upload.to);
  createFolders(upload.folder);  // a failure shows in the creation below
  upload.drop = member("drop");
  if (upload.drop.empty()) upload.drop = upload.id;
  if (!DropFolders::validToken(upload.drop)) {
    co_await http::replyError(ex, 400, "geçersiz drop");
    co_return;
  }
  const DropFolders::Choice folders = ctx.drops.choose(upload.folder, upload.drop, upload.relpath);
  if (folders.status != 0) {
    co_await http::replyError(ex, folders.status, folders.error);
    co_return;
  }
  upload.rel = folders.rel;

  TusUploads::CreateError error;
  const auto created = ctx.uploads->create(std::move(upload), error);
  if (!created) {
    if (error == TusUploads::CreateError::TooMany)
      co_await http::replyError(ex, 429, "çok fazla yarım yükleme var");
    else
      co_await http::replyError(ex, 500, "yükleme başlatılamadı");
    co_return;
  }
  ex.responseHeaders().set("Location", std::string(kPrefix) + created->id);
  ex.responseHeaders().set("Upload-Expires", expiresField(created->expiresMs));
  co_await replyStatus(ex, 201);
}

Task<void> handleHead(Context& ctx, Exchange& ex, const std::string& id) {
  // An earlier PATCH still being read: answer from the offset it leaves behind.
  const bool claimed = co_await claimUpload(ctx, id);
  if (claimed) ctx.uploads->release(id);
  const auto upload = ctx.uploads->find(id);
  if (!upload) {
    co_await http::replyError(ex, 404, "yükleme bulunamadı");
    co_return;
  }
  ex.responseHeaders().set("Upload-Offset", std::to_string(upload->offset));
  ex.responseHeaders().set("Upload-Length", std::to_string(upload->length));
  ex.responseHeaders().set("Upload-Expires", expiresField(upload->expiresMs));
  co_await replyStatus(ex, 200);
}

// The requested "Upload-Checksum" ("sha256 <base64>" or "sha1 <base64>"); `valid` false when it
// names another algorithm or the value is no Base64.
struct ChunkChecksum {
  bool present = false;
  bool valid = true;
  Digest::Algorithm algorithm = Digest::Algorithm::sha256;
  std::string expected;
};

ChunkChecksum parseChecksum(std::string_view field) {
  ChunkChecksum out;
  field = trimOws(field);
  if (field.empty()) return out;
  out.present = true;
  const auto space = field.find(' ');
  const std::string name = asciiLowercase(field.substr(0, space));
  const auto value = space == std::string_view::npos
                         ? std::nullopt
                         : decodeBase64(trimOws(field.substr(space + 1)));
  if ((name != "sha256" && name != "sha1") || !value) {
    out.valid = false;
    return out;
  }
  out.algorithm = name == "sha1" ? Digest::Algorithm::sha1 : Digest::Algorithm::sha256;
  out.expected = *value;
  return out;
}

// Adds the finished upload's file to the history, as a multipart part of its name would be.
Task<std::string> finishUpload(Context& ctx, const TusUpload& upload, const Digest& digest) {
  std::filesystem::path final;
  const std::string name = incomingName(upload.name, upload.type);
  if (moveIntoFolders(upload.partialPath(), upload.folder, upload.rel, name, final))
    co_return std::string();
  const auto item = addReceivedItem(ctx, final, upload.length, upload.type, upload.to, kSource,
                                    digest.hex(), upload.rel);
  const std::string itemId = item->ID;
  std::vector<std::string> names;
  names.push_back(item->Name);
  if (upload.to == "pc") co_await notifyFiles(ctx, names);
  co_return itemId;
}

Task<void> handlePatch(Context& ctx, Exchange& ex, const std::string& id) {
  const http::Request& request = ex.request();
  if (!equalsIgnoringAsciiCase(trimOws(request.headers.value("Content-Type")),
                               "application/offset+octet-stream")) {
    co_await http::replyError(ex, 415, "Content-Type application/offset+octet-stream olmalı");
    co_return;
  }
  const auto offset = parseCount(request.headers.value("Upload-Offset"));
  const ChunkChecksum checksum = parseChecksum(request.headers.value("Upload-Checksum"));
  if (!offset || !checksum.valid) {
    co_await http::replyError(ex, 400, "Upload-Offset ya da Upload-Checksum geçersiz");
    co_return;
  }
  const bool taken = co_await takeUpload(ctx, ex, id);
  if (!taken) co_return;
  ClaimedUpload claim{ctx, id};
  auto upload = ctx.uploads->find(id);
  if (!upload) {
    co_await http::replyError(ex, 404, "yükleme bulunamadı");
    co_return;
  }
  if (*offset != upload->offset || !upload->itemId.empty()) {
    ex.responseHeaders().set("Upload-Offset", std::to_string(upload->offset));
    co_await http::replyError(ex, 409,
                              "Upload-Offset " + std::to_string(upload->offset) + " olmalı");
    co_return;
  }

  auto kept = ctx.uploads->digest(id);
  if (!kept) {  // after a restart: read back, as long as the part is, off the I/O thread
    auto readBack = [path = upload->partialPath(), offset = upload->offset] {
      return digestOfFile(path, offset);
    };
    kept = co_await offThread(fileWorkPool(), std::move(readBack));
  }
  std::error_code ec;
  std::FILE* file = kept ? openForUpdate(upload->partialPath(), ec) : nullptr;
  if (!file) {
    co_await http::replyError(ex, 500, "yarım dosya açılamadı");
    co_return;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(file, std::fclose);
  std::setvbuf(file, nullptr, _IONBF, 0);  // the copy's buffers are the only ones
  // Bytes past the recorded offset were never confirmed (a PATCH that ended by an exception left
  // them): the chunk goes right behind the offset.
  if (truncateTo(file, static_cast<std::uint64_t>(upload->offset)) ||
      std::fseek(file, 0, SEEK_END) != 0) {
    co_await http::replyError(ex, 500, "yarım dosya açılamadı");
    co_return;
  }
  // A client that goes away mid-chunk still has what arrived recorded: the steps after the body
  // run to their end rather than stop at the next co_await.
  co_await boost::asio::this_coro::throw_if_cancelled(false);

  Digest whole = *kept;
  Digest chunk(checksum.algorithm);
  std::vector<Digest*> digests{&whole};
  if (checksum.present) digests.push_back(&chunk);
  BodySource body(ex);
  const CopyOutcome copy =
      co_await copyToFile(body, file, std::move(digests), upload->length - upload->offset);
  const std::int64_t at = upload->offset + copy.copied;
  const bool cut = !copy.readError.empty();
  const bool tooLong = copy.tooLong;
  const bool writeFailed = static_cast<bool>(copy.writeError);

  // A chunk that is refused leaves the file as it was before it.
  const bool mismatch = checksum.present && !cut && chunk.raw() != checksum.expected;
  const bool refuse = tooLong || writeFailed || mismatch || (cut && checksum.present);
  if (refuse) {
    truncateTo(file, static_cast<std::uint64_t>(upload->offset));
    if (cut) co_return;
    if (mismatch)
      co_await http::replyError(ex, 460, "Checksum Mismatch");
    else if (tooLong)
      co_await http::replyError(ex, 400, "gövde Upload-Length'i aşıyor");
    else
      co_await http::replyError(ex, 500, "yazılamadı");
    co_return;
  }
  // Without a checksum a cut PATCH keeps what arrived (the copy left it on the disk): recorded
  // before the next request is answered, since that one waits for this claim.
  auto checkpoint = [&] { return ctx.uploads->advance(id, at, whole); };
  const bool durable = co_await offThread(fileWorkPool(), std::move(checkpoint));
  if (!durable) {
    truncateTo(file, static_cast<std::uint64_t>(upload->offset));
    if (!cut) co_await http::replyError(ex, 500, "yazılamadı");
    co_return;
  }
  owned.reset();
  if (at == upload->length) {
    upload->offset = at;
    const std::string itemId = co_await finishUpload(ctx, *upload, whole);
    if (itemId.empty() || !ctx.uploads->complete(id, itemId)) {
      if (!cut) co_await http::replyError(ex, 500, "dosya kaydedilemedi");
      co_return;
    }
  }
  if (cut) co_return;
  const auto now = ctx.uploads->find(id);
  ex.responseHeaders().set("Upload-Offset", std::to_string(at));
  if (now) ex.responseHeaders().set("Upload-Expires", expiresField(now->expiresMs));
  co_await replyStatus(ex, 204);
}

Task<void> handleTerminate(Context& ctx, Exchange& ex, const std::string& id) {
  const bool taken = co_await takeUpload(ctx, ex, id);
  if (!taken) co_return;
  ctx.uploads->remove(id);
  co_await replyStatus(ex, 204);
}

}  // namespace

Task<void> handleTus(Context& ctx, Exchange& ex) {
  const http::Request& request = ex.request();
  ex.responseHeaders().set("Tus-Resumable", "1.0.0");
  if (request.method == "OPTIONS") {
    ex.responseHeaders().set("Tus-Version", "1.0.0");
    ex.responseHeaders().set("Tus-Extension", "creation,termination,checksum,expiration");
    ex.responseHeaders().set("Tus-Checksum-Algorithm", "sha256,sha1");
    ex.responseHeaders().set("Tus-Max-Size", std::to_string(maxSize(ctx)));
    co_await replyStatus(ex, 204);
    co_return;
  }
  if (request.headers.value("Tus-Resumable") != "1.0.0") {
    ex.responseHeaders().set("Tus-Version", "1.0.0");
    co_await http::replyError(ex, 412, "Tus-Resumable: 1.0.0 gerekli");
    co_return;
  }
  const std::string id = request.path.substr(kPrefix.size());
  if (id.empty()) {
    if (request.method == "POST") {
      co_await handleCreate(ctx, ex);
      co_return;
    }
  } else if (id.find('/') == std::string::npos) {
    if (request.method == "HEAD") {
      co_await handleHead(ctx, ex, id);
      co_return;
    }
    if (request.method == "PATCH") {
      co_await handlePatch(ctx, ex, id);
      co_return;
    }
    if (request.method == "DELETE") {
      co_await handleTerminate(ctx, ex, id);
      co_return;
    }
  }
  ex.responseHeaders().set("Allow", id.empty() ? "OPTIONS, POST" : "OPTIONS, HEAD, PATCH, DELETE");
  co_await http::replyError(ex, 405, "bu yöntem burada kullanılamaz");
}

}  // namespace ravo::api
