// The loopback HTTP(S) test server: one thread accepts, one thread per connection answers one
// request and closes. TLS keys and certificates are made with OpenSSL at start.
#include "http_test_server.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane::testing {
namespace {

// A request head larger than this is not one of ours; the connection is dropped.
constexpr std::size_t kMaxRequestHead = 64 * 1024;

// Compares byte by byte after tolower, so "content-type" matches "Content-Type". The cast to
// unsigned char keeps bytes above 127 from reaching tolower as negative values, and the size check
// comes first so std::equal never reads past the end of b.
bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Strips spaces and tabs at both ends and a trailing '\r', so a header value sent as "  gzip\t" is
// stored as "gzip".
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Each status line needs some phrase: any code not listed, such as 418, gets "Status" and still
// forms the line "HTTP/1.1 418 Status".
const char* reasonPhrase(int status) {
  switch (status) {
  case 200: return "OK";
  case 204: return "No Content";
  case 301: return "Moved Permanently";
  case 302: return "Found";
  case 303: return "See Other";
  case 307: return "Temporary Redirect";
  case 404: return "Not Found";
  case 500: return "Internal Server Error";
  default: return "Status";
  }
}

// These deleters let unique_ptr free the OpenSSL key and certificate objects on every early return
// of start() and makeCertificate().
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

// Both issuer and subject go into the context because "hash" and "keyid:always" read the public
// keys from them. X509_add_ext stores its own copy, so the local extension is freed in both the
// success and the failure case.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate valid from an hour ago for a day, for the key, signed by the issuer's key.
Cert makeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey,
                     bool authority) {
  Cert cert(X509_new());
  if (!cert) return nullptr;
  // Versions count from zero, so 2 marks an X.509 v3 certificate, which is needed for the
  // extensions added below.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // The start of validity lies an hour in the past, so a client whose clock runs slightly behind
  // still accepts the certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // With no issuer the certificate is self-signed: its issuer name and its key-identifier context
  // come from the certificate itself.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  // Every certificate gets a subject key identifier. The server certificate's "keyid:always" then
  // copies the authority's identifier, and that step fails when the authority has none.
  bool ok = addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (authority) {
    ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
         addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
         addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature") &&
         addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
         addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1") &&
         addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  }
  // The certificate is signed with issuerKey, or with its own key when it is self-signed. On
  // failure the deleter frees the half-built certificate.
  if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0) return nullptr;
  return cert;
}

} // namespace

// Holds the server SSL_CTX; it is freed when the server object is destroyed.
struct HttpTestServer::Tls {
  SSL_CTX* ctx = nullptr;
  ~Tls() { SSL_CTX_free(ctx); }
};

// Returns the first match in arrival order. Because an absent header and an empty value both give
// "", tests use hasHeader to tell the two apart.
std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalsNoCase(key, name)) return value;
  }
  return {};
}

bool RecordedRequest::hasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return equalsNoCase(h.first, name); });
}

HttpTestServer::HttpTestServer(bool tls) : m_tls(tls) {}

// Calling stop() from the destructor joins every thread and removes the temporary folder even when
// a test never calls stop() itself.
HttpTestServer::~HttpTestServer() { stop(); }

// The steps run in this order: temporary folder, TLS material, listening socket, accept thread. An
// early false leaves partial state, which stop() and the destructor clean up.
bool HttpTestServer::start() {
  // A client that drops the connection must not end the test process (OpenSSL writes with write()).
  std::signal(SIGPIPE, SIG_IGN);
  // mkdtemp replaces the XXXXXX in the buffer itself, which is why it gets the string's writable
  // data().
  std::string dir = (std::filesystem::temp_directory_path() / "korvane-http-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return false;
  m_tempDir = dir;

  if (m_tls) {
    Key caKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey) return false;
    // The authority takes serial 1 and the server certificate serial 2, so the two never share
    // issuer and serial.
    Cert ca = makeCertificate(caKey.get(), "Korvane Test Authority", 1, nullptr, nullptr, true);
    if (!ca) return false;
    Cert server = makeCertificate(serverKey.get(), "127.0.0.1", 2, ca.get(), caKey.get(), false);
    if (!server) return false;

    // Only the authority's certificate is written out, for clients to trust. The server key never
    // leaves memory.
    m_caFile = m_tempDir + "/test-ca.pem";
    FILE* out = std::fopen(m_caFile.c_str(), "w");
    if (!out) return false;
    const bool written = PEM_write_X509(out, ca.get()) == 1;
    std::fclose(out);
    if (!written) return false;

    m_tlsState = std::make_unique<Tls>();
    m_tlsState->ctx = SSL_CTX_new(TLS_server_method());
    if (!m_tlsState->ctx || SSL_CTX_use_certificate(m_tlsState->ctx, server.get()) != 1 ||
        SSL_CTX_use_PrivateKey(m_tlsState->ctx, serverKey.get()) != 1) {
      return false;
    }
  }

  m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listenFd < 0) return false;
  // Port 0 (from the zero-initialised address) lets the kernel choose an ephemeral port, which
  // getsockname reads back into the same struct.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listenFd, 64) != 0 ||
      ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return false;
  }
  m_port = ntohs(address.sin_port);
  // The accept thread polls this eventfd next to the listening socket, so stop() can wake it out
  // of a poll that has no timeout.
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
  if (m_wakeFd < 0) return false;
  m_acceptThread = std::jthread([this](std::stop_token stop) { acceptLoop(stop); });
  return true;
}

// Can run more than once: a second call finds the thread joined, the descriptors set to -1 and the
// folder name empty. m_stopping is set under the lock, and each open connection is shut down, so
// blocked reads return and waiting silent or delayed answers end at the notify.
void HttpTestServer::stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    // shutdown rather than close: each descriptor stays owned by its serve() thread, which closes
    // it.
    for (int fd : m_openFds) ::shutdown(fd, SHUT_RDWR);
  }
  m_changed.notify_all();
  if (m_acceptThread.joinable()) {
    m_acceptThread.request_stop();
    const std::uint64_t one = 1;
    // Writing to the eventfd makes fds[1] readable in acceptLoop, which then returns; the result
    // is ignored.
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    m_acceptThread.join();
  }
  std::vector<std::jthread> connections;
  {
    std::lock_guard lock(m_mutex);
    // The threads are taken out under the lock but joined outside it, because each serve() needs
    // the mutex to remove its descriptor before it ends.
    connections.swap(m_connections);
  }
  connections.clear(); // joins
  if (m_listenFd >= 0) ::close(m_listenFd);
  if (m_wakeFd >= 0) ::close(m_wakeFd);
  m_listenFd = m_wakeFd = -1;
  if (!m_tempDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(m_tempDir, ec);
    m_tempDir.clear();
  }
}

std::string HttpTestServer::baseUrl() const {
  return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

// Replaces any earlier answer for the same target. It may be called while the server runs, since
// answerFor() reads under the same mutex.
void HttpTestServer::setAnswer(std::string target, HttpAnswer answer) {
  std::lock_guard lock(m_mutex);
  m_answers[std::move(target)] = std::move(answer);
}

void HttpTestServer::setRedirect(std::string target, std::string location, int status) {
  HttpAnswer answer;
  answer.status = status;
  answer.headers.emplace_back("Location", std::move(location));
  setAnswer(std::move(target), std::move(answer));
}

std::vector<RecordedRequest> HttpTestServer::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

// Gives each request as method and target, e.g. "GET /a?b=1", in arrival order.
std::vector<std::string> HttpTestServer::targets() const {
  std::vector<std::string> out;
  for (const RecordedRequest& r : requests()) out.push_back(r.method + " " + r.target);
  return out;
}

// The predicate is checked before any wait, so a count that was already reached returns true at
// once. serve() notifies after each recorded request, and at timeout the result is the predicate's
// value.
bool HttpTestServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

// For "/file?x=1" the key "/file?x=1" is tried first, then "/file", and failing both the reply is
// 404 "not found". The answer is returned as a copy so serve() can use it outside the lock.
HttpAnswer HttpTestServer::answerFor(const std::string& target) const {
  std::lock_guard lock(m_mutex);
  if (auto it = m_answers.find(target); it != m_answers.end()) return it->second;
  const std::string path = target.substr(0, target.find('?'));
  if (auto it = m_answers.find(path); it != m_answers.end()) return it->second;
  HttpAnswer notFound;
  notFound.status = 404;
  notFound.body = "not found";
  return notFound;
}

// m_stopping is checked under the same lock that registers the descriptor. A connection accepted
// during shutdown is therefore either seen by stop()'s shutdown loop or closed here, never missed.
void HttpTestServer::acceptLoop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    // A failed poll, such as one interrupted by a signal, just polls again.
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
      ::close(fd);
      return;
    }
    m_openFds.push_back(fd);
    m_connections.emplace_back([this, fd] { serve(fd); });
  }
}

// Each connection gets one request and at most one reply, then it closes. After a failed TLS
// handshake the descriptor is unregistered and closed without anything being recorded.
void HttpTestServer::serve(int fd) {
  SSL* ssl = nullptr;
  if (m_tlsState) {
    ssl = SSL_new(m_tlsState->ctx);
    if (ssl) SSL_set_fd(ssl, fd);
    if (!ssl || SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      ssl = nullptr;
      ERR_clear_error();
      std::lock_guard lock(m_mutex);
      std::erase(m_openFds, fd);
      ::close(fd);
      return;
    }
  }
  const auto receive = [&](char* data, std::size_t size) -> long {
    return ssl ? SSL_read(ssl, data, static_cast<int>(size)) : ::recv(fd, data, size, 0);
  };
  // Loops over partial writes and gives up quietly once the peer is gone. The plain path uses
  // MSG_NOSIGNAL, and the TLS path relies on SIGPIPE being ignored in start().
  const auto sendAll = [&](std::string_view data) {
    while (!data.empty()) {
      const long n = ssl ? SSL_write(ssl, data.data(), static_cast<int>(data.size()))
                         : ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
  };

  std::string head;
  char buffer[4096];
  // Reading stops at the blank line, at end of stream or error, or once the limit is passed. The
  // size is checked before each read, so the head can exceed the limit by up to one buffer. Bytes
  // after the blank line are ignored.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead) {
    const long n = receive(buffer, sizeof buffer);
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }

  const std::size_t end = head.find("\r\n\r\n");
  // Without a blank line (early close or oversized head) nothing is recorded and no reply is sent.
  if (end != std::string::npos) {
    RecordedRequest request;
    // For "GET /a HTTP/1.1\r\nHost: x\r\n\r\n" the end is 24, and rest is the 26 bytes up to the
    // last header's "\r\n". Every header line then ends in "\r\n", so the loop below finishes. The
    // request line yields method "GET" and target "/a".
    std::string_view rest(head.data(), end + 2);
    const std::size_t lineEnd = rest.find("\r\n");
    const std::string_view requestLine = rest.substr(0, lineEnd);
    rest.remove_prefix(lineEnd + 2);
    const std::size_t space1 = requestLine.find(' ');
    const std::size_t space2 = requestLine.find(' ', space1 + 1);
    request.method = std::string(requestLine.substr(0, space1));
    request.target = std::string(requestLine.substr(space1 + 1, space2 - space1 - 1));
    while (!rest.empty()) {
      const std::size_t next = rest.find("\r\n");
      const std::string_view line = rest.substr(0, next);
      rest.remove_prefix(next + 2);
      const std::size_t colon = line.find(':');
      // Lines without a colon are skipped. Names keep their case as sent; only values are trimmed.
      if (colon == std::string_view::npos) continue;
      request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
    }
    const HttpAnswer answer = answerFor(request.target);
    // A HEAD reply keeps the body's Content-Length but leaves out the body.
    const bool headOnly = request.method == "HEAD";
    {
      std::lock_guard lock(m_mutex);
      m_requests.push_back(std::move(request));
    }
    // The request is recorded and announced before any delay, so waitForRequests sees a silent
    // request too.
    m_changed.notify_all();

    bool stopping = false;
    {
      std::unique_lock lock(m_mutex);
      // A silent answer waits only for stop. A delay ends early on stop. Once the server is
      // stopping, no reply is sent.
      if (answer.silent) {
        m_changed.wait(lock, [&] { return m_stopping; });
      } else if (answer.delay.count() > 0) {
        m_changed.wait_for(lock, answer.delay, [&] { return m_stopping; });
      }
      stopping = m_stopping;
    }
    if (!stopping) {
      std::string response = "HTTP/1.1 " + std::to_string(answer.status) + " " + reasonPhrase(answer.status) + "\r\n";
      for (const auto& [name, value] : answer.headers) response += name + ": " + value + "\r\n";
      // Content-Length always comes from the body, and Connection: close follows the answer's own
      // headers.
      response += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
      if (!headOnly) response += answer.body;
      sendAll(response);
    }
  }

  if (ssl) {
    // SSL_shutdown sends the TLS close notice before the object is freed.
    SSL_shutdown(ssl);
    SSL_free(ssl);
    ERR_clear_error();
  }
  // The descriptor is unregistered and closed under the lock. Until acceptLoop can register a
  // reused number, stop() can no longer shut this one down.
  std::lock_guard lock(m_mutex);
  std::erase(m_openFds, fd);
  ::close(fd);
}

} // namespace korvane::testing
