#pragma once
// A server-side TLS stream over a TCP socket. OpenSSL works on memory through a BIO of this
// stream: its reads take ciphertext from an input buffer that socket reads fill, its writes append
// to an output buffer that socket writes send. Both buffers grow only while bytes pass and give
// their storage back once empty, and a read waits for the socket to be readable before it takes
// one, so a connection that waits for its peer holds no more than OpenSSL's own state
// (SSL_MODE_RELEASE_BUFFERS frees its record buffers between records).
//
// Models Asio's AsyncReadStream and AsyncWriteStream: one read and one write may be in flight at
// once, on the socket's executor (a strand or a single thread). The handshake and the shutdown
// run alone. Errors are those Asio's TLS stream reports: the TLS layer's in asio::error's SSL
// category (their message names the alert or the fault), eof for the peer's close_notify,
// asio::ssl::error::stream_truncated for a connection that ends without one, socket errors as
// they are.
#include <openssl/types.h>

#include <array>
#include <boost/asio/compose.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <memory>
#include <span>
#include <type_traits>

namespace ravo::http {

namespace asio = boost::asio;
using boost::system::error_code;

// Bytes between OpenSSL and the socket: a window [begin, end) of storage that grows on demand.
class TlsBuffer {
 public:
  std::size_t size() const { return end_ - begin_; }
  bool empty() const { return begin_ == end_; }
  std::size_t capacity() const { return capacity_; }
  const std::byte* data() const { return bytes_.get() + begin_; }
  // Room for `n` more bytes after the content, moved to the front or reallocated as needed.
  std::span<std::byte> prepare(std::size_t n);
  void commit(std::size_t n) { end_ += n; }
  void consume(std::size_t n);
  void append(const void* data, std::size_t n);
  void clear() { begin_ = end_ = 0; }
  void release() {
    bytes_.reset();
    begin_ = end_ = capacity_ = 0;
  }

 private:
  std::unique_ptr<std::byte[]> bytes_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t capacity_ = 0;
};

class TlsStream {
 public:
  using executor_type = asio::ip::tcp::socket::executor_type;
  using next_layer_type = asio::ip::tcp::socket;

  // The context must outlive the stream. Throws boost::system::system_error when OpenSSL cannot
  // make the connection's state.
  TlsStream(asio::ip::tcp::socket socket, SSL_CTX* context);
  ~TlsStream();
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  executor_type get_executor() { return socket_.get_executor(); }
  asio::ip::tcp::socket& next_layer() { return socket_; }
  SSL* native_handle() { return ssl_; }
  // The storage the stream's own buffers hold (OpenSSL's not counted).
  std::size_t bufferedCapacity() const {
    return input_.capacity() + pending_.capacity() + sending_.capacity();
  }

  // The server's side of the handshake.
  template <class Token>
  auto async_handshake(Token&& token) {
    return run(Handshake{}, std::forward<Token>(token));
  }
  // Sends close_notify and waits for the peer's.
  template <class Token>
  auto async_shutdown(Token&& token) {
    return run(Shutdown{}, std::forward<Token>(token));
  }
  // Decrypts into the first non-empty buffer as many records as have arrived, at least one byte.
  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return run(Read{firstOf(buffers)}, std::forward<Token>(token));
  }
  // Encrypts up to a batch of the buffers' bytes and sends the records with one socket write.
  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    Write write;
    for (auto it = asio::buffer_sequence_begin(buffers);
         it != asio::buffer_sequence_end(buffers) && write.count < write.buffers.size(); ++it) {
      if (asio::const_buffer b(*it); b.size() > 0) write.buffers[write.count++] = b;
    }
    return run(write, std::forward<Token>(token));
  }

 private:
  // What one call into OpenSSL came to. `wantInput`: it needs more of the peer's bytes.
  struct Step {
    error_code ec;
    std::size_t bytes = 0;
    bool wantInput = false;
  };
  // When an operation sends the output OpenSSL produced: the handshake's and the goodbye's always
  // (the peer answers them), a write's always, a read's only with a fatal TLS error (the alert);
  // other output of a read (a key update's answer) leaves with the next write, where TLS wants it.
  // Output already in a socket write is the writer's: it sends what was added meanwhile too.
  enum class Flush { always, onFailure };

  struct Handshake {
    using Signature = void(error_code);
    static constexpr Flush flush = Flush::always;
    Step operator()(TlsStream& s) const { return s.handshakeStep(); }
  };
  struct Shutdown {
    using Signature = void(error_code);
    static constexpr Flush flush = Flush::always;
    Step operator()(TlsStream& s) const { return s.shutdownStep(); }
  };
  struct Read {
    using Signature = void(error_code, std::size_t);
    static constexpr Flush flush = Flush::onFailure;
    asio::mutable_buffer into;
    Step operator()(TlsStream& s) const { return s.readStep(into); }
    bool nothingToDo() const { return into.size() == 0; }
  };
  struct Write {
    using Signature = void(error_code, std::size_t);
    static constexpr Flush flush = Flush::always;
    std::array<asio::const_buffer, 16> buffers;
    std::size_t count = 0;
    Step operator()(TlsStream& s) const { return s.writeStep({buffers.data(), count}); }
    bool nothingToDo() const { return count == 0; }
  };

  template <class MutableBuffers>
  static asio::mutable_buffer firstOf(const MutableBuffers& buffers) {
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers);
         ++it) {
      if (asio::mutable_buffer b(*it); b.size() > 0) return b;
    }
    return {};
  }

  // Drives one operation: calls OpenSSL, sends its output, reads the socket when it needs input,
  // until the step is done. Never completes inside the initiating call.
  template <class Action>
  struct Operation {
    enum class State { starting, waiting, reading, flushing, posted };
    TlsStream& stream;
    Action action;
    State state = State::starting;
    bool done = false;
    Step result;

    template <class Self>
    void operator()(Self& self, error_code ec = {}, std::size_t n = 0) {
      bool callOpenSsl = !done;
      switch (state) {
        case State::starting:
          if constexpr (requires { action.nothingToDo(); }) {
            if (action.nothingToDo()) return post(self);
          }
          break;
        case State::waiting:
          if (ec) {
            result = {ec};
            done = true;
          }
          callOpenSsl = false;  // nothing new for it until the socket is read
          break;
        case State::reading:
          if ((ec = stream.received(ec, n))) {
            result = {ec};
            done = true;
          }
          break;
        case State::flushing:
          stream.sent();
          if (ec) {
            if (!result.ec) result = {ec};
            result.bytes = 0;
            return finish(self);
          }
          callOpenSsl = false;  // what it waited for is the peer's answer
          break;
        case State::posted:
          return finish(self);
      }
      if (callOpenSsl && !done) {
        result = action(stream);
        done = !result.wantInput;
      }
      if (stream.mustFlush(Action::flush, done && stream.failed_)) {
        state = State::flushing;
        return stream.startFlush(std::move(self));
      }
      if (!done) {
        // With nothing arrived, the peer is waited for before a buffer is taken: a connection
        // that waits long (a state request, an idle keep-alive) holds none meanwhile. The bytes
        // that have arrived size the socket read, so it is asked once per read.
        const std::size_t arrived = stream.arrived();
        if (state != State::waiting && arrived == 0) {
          state = State::waiting;
          return stream.startWait(std::move(self));
        }
        state = State::reading;
        return stream.startFill(std::move(self), arrived);
      }
      if (state == State::starting) return post(self);
      finish(self);
    }

    template <class Self>
    void finish(Self& self) {
      if constexpr (std::is_same_v<typename Action::Signature, void(error_code)>) {
        self.complete(result.ec);
      } else {
        self.complete(result.ec, result.bytes);
      }
    }

    template <class Self>
    void post(Self& self) {
      state = State::posted;
      asio::post(stream.socket_.get_executor(), std::move(self));
    }
  };

  template <class Action, class Token>
  auto run(Action action, Token&& token) {
    return asio::async_compose<Token, typename Action::Signature>(
        Operation<Action>{*this, action, {}, false, {}}, token, socket_);
  }

  template <class Self>
  void startWait(Self&& self) {
    releaseIdleOutput();
    socket_.async_wait(asio::ip::tcp::socket::wait_read, std::forward<Self>(self));
  }
  template <class Self>
  void startFill(Self&& self, std::size_t arrived) {
    const std::span<std::byte> space = fillSpace(arrived);
    socket_.async_read_some(asio::buffer(space.data(), space.size()), std::forward<Self>(self));
  }
  template <class Self>
  void startFlush(Self&& self) {
    beginFlush();
    asio::async_write(socket_, asio::buffer(sending_.data(), sending_.size()),
                      std::forward<Self>(self));
  }

  Step handshakeStep();
  Step shutdownStep();
  Step readStep(asio::mutable_buffer into);
  Step writeStep(std::span<const asio::const_buffer> buffers);
  Step failure(int result);
  std::size_t arrived() const;  // bytes the socket holds for reading
  void releaseIdleOutput();
  std::span<std::byte> fillSpace(std::size_t arrived);
  error_code received(error_code ec, std::size_t n);
  bool mustFlush(Flush when, bool failed) const {
    return !pending_.empty() && !writing_ && (when == Flush::always || failed);
  }
  void beginFlush();
  void sent();

  friend struct TlsBio;

  asio::ip::tcp::socket socket_;
  SSL* ssl_ = nullptr;
  TlsBuffer input_;    // ciphertext read from the socket, not yet taken by OpenSSL
  TlsBuffer pending_;  // ciphertext from OpenSSL, not yet handed to the socket
  TlsBuffer sending_;  // ciphertext in the socket write in flight
  std::size_t lastRead_ = 0;
  error_code failed_;     // a fatal TLS error: the connection says nothing more
  bool filling_ = false;  // a socket read into input_ is in flight
  bool writing_ = false;  // a socket write of sending_ is in flight
};

}  // namespace ravo::http
