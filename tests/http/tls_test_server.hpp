#pragma once
// The HTTPS listener on 127.0.0.1 with a throwaway self-signed P-256 certificate, served by two
// I/O threads, plus the means to run real clients (curl, h2load, python's h2) against it.
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/tls_server.hpp"
#include "support/temp_folder.hpp"

extern char** environ;

namespace ravo::test {

namespace asio = boost::asio;

// A self-signed certificate for 127.0.0.1 and localhost, usable as its own trust anchor.
class TestCertificate {
 public:
  TestCertificate() : key_(EVP_EC_gen("P-256")), cert_(X509_new()) {
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 24 * 3600);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert_, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert_, cert_, nullptr, nullptr, 0);
    X509_EXTENSION* names =
        X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    X509_add_ext(cert_, names, -1);
    X509_EXTENSION_free(names);
    X509_sign(cert_, key_, EVP_sha256());
  }
  ~TestCertificate() {
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  void writePem(const std::filesystem::path& path) const {
    BIO* bio = BIO_new_file(path.c_str(), "w");
    PEM_write_bio_X509(bio, cert_);
    BIO_free(bio);
  }
  http::error_code install(SSL_CTX* ctx) const {
    if (SSL_CTX_use_certificate(ctx, cert_) != 1 || SSL_CTX_use_PrivateKey(ctx, key_) != 1) {
      return make_error_code(boost::system::errc::invalid_argument);
    }
    return {};
  }

 private:
  EVP_PKEY* key_;
  X509* cert_;
};

class TlsTestServer {
 public:
  explicit TlsTestServer(http::Handler handler, http::ServerOptions options = {},
                         http::Http2Options http2 = {})
      : acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)) {
    certificate_.writePem(scratch_ / "cert.pem");
    port_ = acceptor_.local_endpoint().port();
    asio::co_spawn(io_,
                   http::serveHttps(
                       std::move(acceptor_), std::move(handler), options,
                       [this](SSL_CTX* ctx) { return certificate_.install(ctx); }, http2),
                   asio::detached);
    for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
  }
  ~TlsTestServer() { stop(); }
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  // Stops the I/O threads; objects of the handlers' own that use the I/O context may then go.
  void stop() {
    io_.stop();
    for (auto& t : threads_) t.join();
    threads_.clear();
  }

  std::uint16_t port() const { return port_; }
  std::string url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  std::filesystem::path caFile() const { return scratch_ / "cert.pem"; }
  std::filesystem::path scratch(const char* name) const { return scratch_ / name; }

 private:
  TempFolder scratch_;
  TestCertificate certificate_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  std::vector<std::thread> threads_;
};

struct CommandResult {
  int exitCode = -1;
  std::string output;  // standard output
};

// Runs a shell command line; its standard error goes to the test's.
inline CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A child process that runs beside the test (to be stopped, continued and killed by its id).
class ChildProcess {
 public:
  explicit ChildProcess(const std::string& command) {
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    ::posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
  }
  ~ChildProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::kill(pid_, SIGCONT);
    ::waitpid(pid_, nullptr, 0);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  void signal(int sig) const { ::kill(pid_, sig); }

 private:
  pid_t pid_ = -1;
};

// Facts the handlers record on the I/O threads, and a bounded wait for them in the test.
class Observations {
 public:
  template <class F>
  void update(F&& change) {
    {
      std::lock_guard lock(mutex_);
      change();
    }
    changed_.notify_all();
  }
  template <class Predicate>
  bool waitFor(Predicate&& done, std::chrono::seconds bound = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, done);
  }
  std::mutex& mutex() { return mutex_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

// The peak resident size of this process since the last reset, in bytes.
inline std::size_t peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}
inline void resetPeakResident() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// AddressSanitizer keeps freed memory in quarantine, so resident sizes say nothing under it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentSizeMeaningful = false;
#else
inline constexpr bool kResidentSizeMeaningful = true;
#endif

}  // namespace ravo::test
