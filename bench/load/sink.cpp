// The physical limits beside the servers: a receiver that discards what it is sent.
//   sink raw PORT    reads every connection to its end and drops the bytes (a raw TCP sink)
//   sink http PORT   reads one HTTP/1.1 request with a Content-Length body, drops the body and
//                    answers 200: the client's own ceiling for an upload
// Listens on 127.0.0.1 until killed.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kChunk = 1 << 20;

void drain(int fd) {
  std::vector<char> buffer(kChunk);
  while (read(fd, buffer.data(), buffer.size()) > 0) {
  }
}

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void answerUpload(int fd) {
  std::vector<char> buffer(kChunk);
  std::string head;
  std::size_t headEnd = std::string::npos;
  while (headEnd == std::string::npos) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n <= 0) return;
    head.append(buffer.data(), static_cast<std::size_t>(n));
    headEnd = head.find("\r\n\r\n");
  }
  unsigned long long length = 0;
  for (const char* name : {"Content-Length: ", "content-length: "}) {
    if (const auto at = head.find(name); at != std::string::npos)
      length = std::stoull(head.substr(at + std::strlen(name)));
  }
  if (head.find("100-continue") != std::string::npos) writeAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
  unsigned long long have = head.size() - headEnd - 4;
  while (have < length) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n <= 0) return;
    have += static_cast<unsigned long long>(n);
  }
  writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sink raw|http PORT\n");
    return 2;
  }
  const bool http = std::string(argv[1]) == "http";
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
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
    std::thread([fd, http] {
      http ? answerUpload(fd) : drain(fd);
      close(fd);
    }).detach();
  }
}
