// The physical limits beside the servers: a receiver that discards what it is sent.
//   sink raw PORT           reads every connection to its end and drops the bytes (a raw TCP sink)
//   sink http PORT          reads one HTTP/1.1 request with a Content-Length body, drops the body
//                           and answers 200: the client's own ceiling for an upload
//   sink tls PORT CERT KEY  the same over TLS: HTTP/1.1, or HTTP/2 when the client offers it
//                           (ALPN), with the program's flow-control windows, so that the client
//                           does the work it does against the program
// Listens on 127.0.0.1 until killed.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nghttp2/nghttp2.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Accepts connections in an endless loop and gives each one a detached thread using blocking
// calls. The mode picks the path: raw bytes are drained, HTTP/1.1 goes through answerUpload, and
// TLS goes through answerTls, which handshakes first and then lets the ALPN result choose between
// answerHttp2 and answerUpload. Plain and Tls give the templates one read/write interface, so the
// same upload code runs over both. The threads share only the TLS context, built before listening
// starts; the connection's thread closes its socket after the handler returns.
constexpr std::size_t kChunk = 1 << 20;
// The program's HTTP/2 windows for request bodies (stream, connection).
constexpr std::uint32_t kStreamWindow = 8 << 20;
// Signed, unlike the stream window, because nghttp2 takes the connection window as an int32_t. Two
// streams with full windows fit in it.
constexpr std::int32_t kConnectionWindow = 16 << 20;

// Borrows the descriptor and is passed by value; closing it is left to the thread in main.
struct Plain {
  int fd;
  ssize_t read(void* into, std::size_t n) { return ::read(fd, into, n); }
  ssize_t write(const void* data, std::size_t n) { return ::write(fd, data, n); }
};

// Borrows the SSL object, which answerTls frees. Reads and writes return -1 for an orderly TLS
// close as well as for an error, so callers test for a result of zero or less and stop either way.
struct Tls {
  SSL* ssl;
  ssize_t read(void* into, std::size_t n) {
    std::size_t got = 0;
    return SSL_read_ex(ssl, into, n, &got) == 1 ? static_cast<ssize_t>(got) : -1;
  }
  ssize_t write(const void* data, std::size_t n) {
    std::size_t put = 0;
    return SSL_write_ex(ssl, data, n, &put) == 1 ? static_cast<ssize_t>(put) : -1;
  }
};

// One write may take only part of the data, so this repeats from the first unsent byte. False
// means the connection can no longer be used; a size of zero succeeds without a write.
template <class Stream>
bool writeAll(Stream& stream, const void* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = stream.write(static_cast<const char*>(data) + done, size - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

template <class Stream>
void drain(Stream stream) {
  std::vector<char> buffer(kChunk);
  while (stream.read(buffer.data(), buffer.size()) > 0) {
  }
}

template <class Stream>
void answerUpload(Stream stream) {
  std::vector<char> buffer(kChunk);
  std::string head;
  std::size_t headEnd = std::string::npos;
  // The head may arrive in pieces, so the whole text so far is searched again after each read;
  // this also finds a blank line split between two reads.
  while (headEnd == std::string::npos) {
    const ssize_t n = stream.read(buffer.data(), buffer.size());
    if (n <= 0) return;
    head.append(buffer.data(), static_cast<std::size_t>(n));
    headEnd = head.find("\r\n\r\n");
  }
  unsigned long long length = 0;
  // Only these two spellings are matched. stoull stops at the carriage return after the digits,
  // and without the header the length stays 0, so the reply follows at once.
  for (const char* name : {"Content-Length: ", "content-length: "}) {
    if (const auto at = head.find(name); at != std::string::npos)
      length = std::stoull(head.substr(at + std::strlen(name)));
  }
  const std::string_view proceed = "HTTP/1.1 100 Continue\r\n\r\n";
  // This must go out before the body is read: a client that sent the expectation may hold the body
  // back until it sees the interim reply.
  if (head.find("100-continue") != std::string::npos &&
      !writeAll(stream, proceed.data(), proceed.size())) {
    return;
  }
  // The last head read may already hold body bytes. With 100 bytes read and the blank line found
  // at 76, 100 - 76 - 4 = 20 of them count towards the length.
  unsigned long long have = head.size() - headEnd - 4;
  while (have < length) {
    const ssize_t n = stream.read(buffer.data(), buffer.size());
    if (n <= 0) return;
    have += static_cast<unsigned long long>(n);
  }
  const std::string_view done = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  writeAll(stream, done.data(), done.size());
}

// HTTP/2: every request body is dropped as it arrives; a request answers 200 once it has ended.
int onFrameRecv(nghttp2_session* session, const nghttp2_frame* frame, void*) {
  // A request without a body ends on its HEADERS frame, an upload usually on a DATA frame, so both
  // types are checked for the end flag.
  if ((frame->hd.type == NGHTTP2_HEADERS || frame->hd.type == NGHTTP2_DATA) &&
      (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0) {
    static const std::uint8_t status[] = ":status", ok[] = "200";
    const nghttp2_nv field{const_cast<std::uint8_t*>(status), const_cast<std::uint8_t*>(ok),
                           sizeof status - 1, sizeof ok - 1, NGHTTP2_NV_FLAG_NONE};
    // This only queues the response; the send loop in answerHttp2 writes it after the current
    // input has been processed.
    nghttp2_submit_response(session, frame->hd.stream_id, &field, 1, nullptr);
  }
  return 0;
}

void answerHttp2(Tls stream) {
  nghttp2_session_callbacks* callbacks = nullptr;
  nghttp2_session* session = nullptr;
  nghttp2_session_callbacks_new(&callbacks);
  nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, onFrameRecv);
  const int made = nghttp2_session_server_new(&session, callbacks, nullptr);
  // The session keeps its own copy of the callbacks, so they can be freed here whether or not it
  // was created.
  nghttp2_session_callbacks_del(callbacks);
  if (made != 0) return;
  const nghttp2_settings_entry settings[] = {{NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, kStreamWindow}};
  nghttp2_submit_settings(session, NGHTTP2_FLAG_NONE, settings, 1);
  // Stream 0 means the connection as a whole. Its window needs a separate call because the
  // SETTINGS entry changes stream windows only.
  nghttp2_session_set_local_window_size(session, NGHTTP2_FLAG_NONE, 0, kConnectionWindow);
  std::vector<std::uint8_t> buffer(kChunk);
  for (;;) {
    const std::uint8_t* out = nullptr;
    ssize_t n = 0;
    // Pending output goes first in each round: the settings before the first read, later the
    // responses and the window updates that nghttp2 queues as body data is consumed. Blocking in
    // read with these unsent could leave both sides waiting.
    while ((n = nghttp2_session_mem_send(session, &out)) > 0) {
      // A failed write is turned into -1 so that the check after this inner loop also ends the
      // outer one.
      if (!writeAll(stream, out, static_cast<std::size_t>(n))) n = -1;
      if (n < 0) break;
    }
    if (n < 0 || !nghttp2_session_want_read(session)) break;
    n = stream.read(buffer.data(), buffer.size());
    if (n <= 0 || nghttp2_session_mem_recv(session, buffer.data(), static_cast<std::size_t>(n)) < 0)
      break;
  }
  nghttp2_session_del(session);
}

int selectProtocol(SSL*, const unsigned char** out, unsigned char* outLength,
                   const unsigned char* offered, unsigned int offeredLength, void*) {
  static const unsigned char ours[] = "\x02h2\x08http/1.1";
  unsigned char* chosen = nullptr;
  // The first list sets the preference, so h2 wins when the client offers both. The size leaves
  // out the literal's closing NUL, which is not part of the list.
  if (SSL_select_next_proto(&chosen, outLength, ours, sizeof ours - 1, offered, offeredLength) !=
      OPENSSL_NPN_NEGOTIATED) {
    // With no common protocol the handshake goes on without ALPN, and answerTls then falls back to
    // HTTP/1.1.
    return SSL_TLSEXT_ERR_NOACK;
  }
  *out = chosen;
  return SSL_TLSEXT_ERR_OK;
}

void answerTls(SSL_CTX* context, int fd) {
  SSL* ssl = SSL_new(context);
  if (!ssl) return;
  // SSL_set_fd does not hand over the descriptor: SSL_free leaves it open for the caller to close.
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    const unsigned char* protocol = nullptr;
    unsigned int length = 0;
    SSL_get0_alpn_selected(ssl, &protocol, &length);
    if (length == 2 && std::memcmp(protocol, "h2", 2) == 0) {
      answerHttp2(Tls{ssl});
    } else {
      answerUpload(Tls{ssl});
    }
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
}

SSL_CTX* tlsContext(const char* certificate, const char* key) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context || SSL_CTX_use_certificate_chain_file(context, certificate) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, key, SSL_FILETYPE_PEM) != 1) {
    return nullptr;
  }
  SSL_CTX_set_alpn_select_cb(context, selectProtocol, nullptr);
  return context;
}

}  // namespace

int main(int argc, char** argv) {
  // Too few arguments leave the mode empty, which the next check rejects, so argv[2] exists beyond
  // it.
  const std::string mode = argc >= 3 ? argv[1] : "";
  if ((mode != "raw" && mode != "http" && mode != "tls") || (mode == "tls" && argc < 5)) {
    std::fprintf(stderr, "usage: sink raw|http PORT, sink tls PORT CERT KEY\n");
    return 2;
  }
  SSL_CTX* context = mode == "tls" ? tlsContext(argv[3], argv[4]) : nullptr;
  if (mode == "tls" && !context) {
    std::fprintf(stderr, "sink: cannot load %s and %s\n", argv[3], argv[4]);
    return 1;
  }
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  // Lets a restarted sink bind the port while old connections on it are still in TIME_WAIT.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::stoi(argv[2])));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 64) != 0) {
    std::perror("sink");
    return 1;
  }
  for (;;) {
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    // The captures are copies because the thread outlives this loop iteration.
    std::thread([fd, mode, context] {
      if (mode == "tls") {
        answerTls(context, fd);
      } else if (mode == "http") {
        answerUpload(Plain{fd});
      } else {
        drain(Plain{fd});
      }
      close(fd);
    }).detach();
  }
}
