#include "http/tls_stream.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <bit>
#include <boost/asio/ssl/error.hpp>
#include <boost/system/system_error.hpp>
#include <cstring>
#include <new>

namespace ravo::http {
namespace {

// Socket reads, once the socket is readable: with nothing to read there (the peer's end) a small
// buffer; otherwise room for the bytes there, at least kMinSocketRead and at most kMaxSocketRead
// (many records of a bulk transfer).
constexpr std::size_t kReadAtEnd = 1024;
constexpr std::size_t kMinSocketRead = 4 * 1024;
constexpr std::size_t kMaxSocketRead = 256 * 1024;
// A buffer whose last use moved at least this much keeps its storage for the next; smaller ones
// give it back once empty.
constexpr std::size_t kKeptAfterUse = 64 * 1024;
// Plaintext encrypted per write operation; the records leave in one socket write.
constexpr std::size_t kPlaintextPerWrite = 256 * 1024;
constexpr std::size_t kMaxRecord = 16 * 1024;
// Bytes a record adds to its plaintext, at most (header, nonce, tag), rounded up.
constexpr std::size_t kMaxRecordOverhead = 64;

}  // namespace

std::span<std::byte> TlsBuffer::prepare(std::size_t n) {
  if (capacity_ - end_ < n) {
    const std::size_t content = size();
    if (bytes_ && capacity_ - content >= n) {
      std::memmove(bytes_.get(), data(), content);
    } else {
      const std::size_t capacity = std::max(content + n, 2 * capacity_);
      auto bigger = std::make_unique_for_overwrite<std::byte[]>(capacity);
      if (content > 0) std::memcpy(bigger.get(), data(), content);
      bytes_ = std::move(bigger);
      capacity_ = capacity;
    }
    begin_ = 0;
    end_ = content;
  }
  return {bytes_.get() + end_, n};
}

void TlsBuffer::consume(std::size_t n) {
  begin_ += n;
  if (begin_ == end_) begin_ = end_ = 0;
}

void TlsBuffer::append(const void* data, std::size_t n) {
  std::memcpy(prepare(n).data(), data, n);
  commit(n);
}

// OpenSSL's side of the stream's buffers. Reads never block: with nothing buffered they ask
// OpenSSL to retry, and the operation reads the socket. Writes always succeed.
// Reads copy from the input buffer on purpose. Reading the socket straight into OpenSSL's own
// buffer saves no copy: with read-ahead OpenSSL moves the bytes after each record to its buffer's
// front, over and over for the many records one socket read brings, and socket reads that stop at
// a record's end take one system call per record; neither cost less per byte of an upload.
struct TlsBio {
  static BIO_METHOD* method() {
    static BIO_METHOD* const made = [] {
      BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tls stream");
      if (m) {
        BIO_meth_set_read(m, read);
        BIO_meth_set_write(m, write);
        BIO_meth_set_ctrl(m, control);
        BIO_meth_set_create(m, create);
      }
      return m;
    }();
    return made;
  }

  static TlsStream& streamOf(BIO* bio) { return *static_cast<TlsStream*>(BIO_get_data(bio)); }

  static int read(BIO* bio, char* out, int size) {
    TlsStream& s = streamOf(bio);
    BIO_clear_retry_flags(bio);
    // While a socket read fills the buffer, it is that read's.
    if (s.input_.empty() || s.filling_) {
      BIO_set_retry_read(bio);
      return -1;
    }
    const std::size_t n = std::min(static_cast<std::size_t>(size), s.input_.size());
    std::memcpy(out, s.input_.data(), n);
    s.input_.consume(n);
    return static_cast<int>(n);
  }

  static int write(BIO* bio, const char* data, int size) {
    BIO_clear_retry_flags(bio);
    try {
      streamOf(bio).pending_.append(data, static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      return -1;  // C code underneath: the write fails instead
    }
    return size;
  }

  static long control(BIO* bio, int command, long, void*) {
    switch (command) {
      case BIO_CTRL_FLUSH:
        return 1;
      case BIO_CTRL_PENDING:
        return static_cast<long>(streamOf(bio).input_.size());
      case BIO_CTRL_WPENDING:
        return static_cast<long>(streamOf(bio).pending_.size());
      default:
        return 0;
    }
  }

  static int create(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
  }
};

TlsStream::TlsStream(asio::ip::tcp::socket socket, SSL_CTX* context)
    : socket_(std::move(socket)), ssl_(SSL_new(context)) {
  BIO* bio = ssl_ && TlsBio::method() ? BIO_new(TlsBio::method()) : nullptr;
  if (!bio) {
    SSL_free(ssl_);
    throw boost::system::system_error(asio::error::no_memory, "TLS connection state");
  }
  BIO_set_data(bio, this);
  SSL_set_bio(ssl_, bio, bio);
  SSL_set_mode(ssl_, SSL_MODE_RELEASE_BUFFERS);
  SSL_set_accept_state(ssl_);
}

TlsStream::~TlsStream() {
  SSL_free(ssl_);
}

TlsStream::Step TlsStream::failure(int result) {
  // SSL_get_error reads the error queue, so it goes first.
  const int kind = SSL_get_error(ssl_, result);
  const auto reason = static_cast<int>(ERR_get_error());
  switch (kind) {
    case SSL_ERROR_WANT_READ:
      return {{}, 0, true};
    case SSL_ERROR_ZERO_RETURN:
      return {asio::error::eof};
    case SSL_ERROR_SSL:
      failed_ = error_code(reason, asio::error::get_ssl_category());
      return {failed_};
    case SSL_ERROR_SYSCALL:
      failed_ = reason ? error_code(reason, asio::error::get_ssl_category())
                       : error_code(asio::ssl::error::unspecified_system_error);
      return {failed_};
    default:
      return {asio::ssl::error::unexpected_result};
  }
}

TlsStream::Step TlsStream::handshakeStep() {
  if (failed_) return {failed_};
  ERR_clear_error();
  const int result = SSL_do_handshake(ssl_);
  return result == 1 ? Step{} : failure(result);
}

TlsStream::Step TlsStream::shutdownStep() {
  if (failed_) return {failed_};
  ERR_clear_error();
  int result = SSL_shutdown(ssl_);
  if (result == 0) {  // close_notify queued: now the peer's
    ERR_clear_error();
    result = SSL_shutdown(ssl_);
  }
  return result == 1 ? Step{} : failure(result);
}

TlsStream::Step TlsStream::readStep(asio::mutable_buffer into) {
  if (failed_) return {failed_};
  // With nothing to decrypt, asking OpenSSL would make it allocate its record buffer, which it
  // would then keep for as long as the peer stays silent. (After the peer's close_notify it
  // answers without input.)
  if (input_.empty() && !SSL_has_pending(ssl_) &&
      (SSL_get_shutdown(ssl_) & SSL_RECEIVED_SHUTDOWN) == 0) {
    return {{}, 0, true};
  }
  auto* at = static_cast<unsigned char*>(into.data());
  std::size_t total = 0;
  Step last;
  while (total < into.size()) {
    ERR_clear_error();
    std::size_t n = 0;
    const int result = SSL_read_ex(ssl_, at + total, into.size() - total, &n);
    if (result != 1) {
      last = failure(result);
      break;
    }
    total += n;
    if (input_.empty() && SSL_pending(ssl_) == 0) break;
  }
  if (input_.empty() && lastRead_ < kKeptAfterUse) input_.release();
  // A failure after some bytes is the next read's: a fatal one is kept in failed_, the peer's
  // close_notify answers every read from here on.
  if (total > 0) return {{}, total};
  return last;
}

TlsStream::Step TlsStream::writeStep(std::span<const asio::const_buffer> buffers) {
  if (failed_) return {failed_};
  // Small buffers (a response head, a chunk's framing) are gathered into one record rather than
  // one each.
  std::array<std::byte, kMaxRecord> staging;
  std::size_t staged = 0;
  std::size_t total = 0;
  Step last;
  const auto put = [&](const void* data, std::size_t n) {
    pending_.prepare(n + (n / kMaxRecord + 1) * kMaxRecordOverhead);
    ERR_clear_error();
    std::size_t written = 0;
    const int result = SSL_write_ex(ssl_, data, n, &written);
    if (result == 1) return true;
    last = failure(result);
    // Only the read operation reads the socket; a write that waits for the peer cannot happen
    // without renegotiation, which the listener refuses.
    if (last.wantInput) last = {asio::ssl::error::unexpected_result};
    return false;
  };
  for (const asio::const_buffer& buffer : buffers) {
    const auto* bytes = static_cast<const std::byte*>(buffer.data());
    std::size_t n = std::min(buffer.size(), kPlaintextPerWrite - total);
    if (n == 0) break;
    total += n;
    const std::size_t toStaging = std::min(n, kMaxRecord - staged);
    if (staged > 0 || n < kMaxRecord) {
      std::memcpy(staging.data() + staged, bytes, toStaging);
      staged += toStaging;
      bytes += toStaging;
      n -= toStaging;
      if (staged < kMaxRecord) continue;
      if (!put(staging.data(), staged)) return last;
      staged = 0;
      if (n < kMaxRecord) {
        std::memcpy(staging.data(), bytes, n);
        staged = n;
        continue;
      }
    }
    if (n > 0 && !put(bytes, n)) return last;
  }
  if (staged > 0 && !put(staging.data(), staged)) return last;
  return {{}, total};
}

std::size_t TlsStream::arrived() const {
  error_code ignored;
  return socket_.available(ignored);
}

void TlsStream::releaseIdleOutput() {
  // Waiting for the peer with nothing to send: no output storage is needed meanwhile.
  if (!writing_ && pending_.empty()) {
    pending_.release();
    sending_.release();
  }
}

std::span<std::byte> TlsStream::fillSpace(std::size_t arrived) {
  // As much as has arrived, so that a bulk transfer takes many records per read.
  const std::size_t want = arrived == 0
                               ? kReadAtEnd
                               : std::clamp(std::bit_ceil(arrived), kMinSocketRead, kMaxSocketRead);
  if (input_.empty() && (input_.capacity() < want || input_.capacity() > 2 * want)) {
    input_.release();
  }
  releaseIdleOutput();
  filling_ = true;
  return input_.prepare(want);
}

error_code TlsStream::received(error_code ec, std::size_t n) {
  filling_ = false;
  input_.commit(n);
  if (!ec) {
    lastRead_ = n;
    return {};
  }
  // As Asio's TLS stream reports it: the end of the connection is an orderly end only after the
  // peer's close_notify.
  if (ec == asio::error::eof && (SSL_get_shutdown(ssl_) & SSL_RECEIVED_SHUTDOWN) == 0) {
    return asio::ssl::error::stream_truncated;
  }
  return ec;
}

void TlsStream::beginFlush() {
  std::swap(pending_, sending_);
  writing_ = true;
}

void TlsStream::sent() {
  writing_ = false;
  const std::size_t flushed = sending_.size();
  sending_.clear();
  if (flushed < kKeptAfterUse) {
    sending_.release();
    if (pending_.empty()) pending_.release();
  }
}

}  // namespace ravo::http
