// A loopback HTTP(S) server for tests: an ephemeral port on 127.0.0.1, optional TLS with a test
// certificate authority made at start, canned answers per path, and every request recorded in order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace korvane::testing {

// What the server answers on one path.
struct HttpAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Waited before the answer is sent.
  std::chrono::milliseconds delay{0};
  // Reads the request and never answers (until the server stops).
  bool silent = false;
};

struct RecordedRequest {
  std::string method;
  std::string target; // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;
  // The value of the first header of that name (any letter case), or "" when absent.
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;
};

class HttpTestServer {
 public:
  // With tls, start() also makes a test authority and a certificate for 127.0.0.1 signed by it.
  explicit HttpTestServer(bool tls = false);
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // Binds 127.0.0.1 on an ephemeral port and starts serving; false on failure.
  bool start();
  // Closes every connection (silent ones included) and joins the threads.
  void stop();

  std::uint16_t port() const { return m_port; }
  // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
  std::string baseUrl() const;
  // PEM file of the test authority (TLS only); removed by stop().
  const std::string& caFile() const { return m_caFile; }

  // The answer for a request target: an exact match (path and query) wins, then the path without
  // its query; any other target gets 404.
  void setAnswer(std::string target, HttpAnswer answer);
  // A 302 answer with the Location header.
  void setRedirect(std::string target, std::string location, int status = 302);

  std::vector<RecordedRequest> requests() const;
  std::vector<std::string> targets() const;
  // Waits (real time) until at least count requests arrived.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Tls;
  void acceptLoop(std::stop_token stop);
  void serve(int fd);
  HttpAnswer answerFor(const std::string& target) const;

  bool m_tls;
  std::unique_ptr<Tls> m_tlsState;
  std::string m_caFile;
  std::string m_tempDir;
  int m_listenFd = -1;
  int m_wakeFd = -1;
  std::uint16_t m_port = 0;
  std::jthread m_acceptThread;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  bool m_stopping = false;
  std::map<std::string, HttpAnswer, std::less<>> m_answers;
  std::vector<RecordedRequest> m_requests;
  std::vector<int> m_openFds;
  std::vector<std::jthread> m_connections;
};

} // namespace korvane::testing
