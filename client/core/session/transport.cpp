// The network modules on POSIX UDP sockets.
#include "session/transport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace korvane::session {

namespace {

// The first IPv4 address of host, or false when the name does not resolve.
bool resolveIpv4(std::string_view host, int port, sockaddr_in& out) {
  // Rejects an empty name and any port outside 0 to 65535 before the lookup, so the uint16 cast
  // below never wraps.
  if (host.empty() || port < 0 || port > 65535) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const std::string name(host);
  // Only IPv4 datagram addresses are requested, and when the name has several, the first result is
  // used.
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  // The lookup was given no service, so the copied address carries port 0 until the requested port
  // is set below in network byte order.
  std::memcpy(&out, found->ai_addr, sizeof out);
  freeaddrinfo(found);
  out.sin_port = htons(static_cast<std::uint16_t>(port));
  return true;
}

// Uses a zero timeout, so it never blocks. POLLERR counts as ready, which lets the next receive()
// pick up and report the pending socket error. A failed poll gives -1.
int pollSocket(int fd) {
  pollfd entry{fd, POLLIN, 0};
  const int ready = ::poll(&entry, 1, 0);
  if (ready < 0) return -1;
  return ready > 0 && (entry.revents & (POLLIN | POLLERR)) ? 1 : 0;
}

// A failing setsockopt is ignored, so the socket keeps the system's default buffer size.
void enlargeReceiveBuffer(int fd) {
  const int size = kReceiveBufferBytes;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

// Owns one descriptor and shuts it down and closes it on destruction. Copying is deleted, so the
// descriptor is closed exactly once. A negative value holds nothing.
class SocketHolder {
 public:
  explicit SocketHolder(int fd) : m_fd(fd) {}
  ~SocketHolder() {
    if (m_fd >= 0) {
      ::shutdown(m_fd, SHUT_RDWR);
      ::close(m_fd);
    }
  }
  SocketHolder(const SocketHolder&) = delete;
  SocketHolder& operator=(const SocketHolder&) = delete;
  int fd() const { return m_fd; }

 private:
  int m_fd;
};

// Module 0: an unconnected socket bound to 0.0.0.0:0; datagrams go out with sendto and come in
// with recvfrom, which also reports whether the sender is the server.
class RawSocketTransport final : public Transport {
 public:
  RawSocketTransport(int fd, const sockaddr_in& server) : m_socket(fd), m_server(server) {}

  int send(std::span<const std::uint8_t> datagram) override {
    return static_cast<int>(::sendto(m_socket.fd(), datagram.data(), datagram.size(), 0,
                                     reinterpret_cast<const sockaddr*>(&m_server), sizeof m_server));
  }

  int poll() override { return pollSocket(m_socket.fd()); }

  // Never waits because of MSG_DONTWAIT. With nothing queued, recvfrom returns a negative value,
  // which becomes the negative length.
  ReceiveResult receive(std::span<std::uint8_t> buffer) override {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC makes recvfrom return the datagram's full length, so an oversized one is seen.
    const ssize_t n = ::recvfrom(m_socket.fd(), buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
    ReceiveResult result;
    result.length = static_cast<int>(n);
    // Requires a full IPv4 sender address whose address and port both equal the server's. Both
    // sides are in network byte order, so no conversion is needed. A datagram from the server's
    // host on another port counts as foreign.
    result.fromServer = fromLength >= sizeof from && from.sin_family == AF_INET &&
                        from.sin_addr.s_addr == m_server.sin_addr.s_addr && from.sin_port == m_server.sin_port;
    return result;
  }

  bool writesDebugLog() const override { return true; }
  int descriptor() const override { return m_socket.fd(); }

 private:
  SocketHolder m_socket;
  sockaddr_in m_server;
};

// Module 1: a connected socket; the kernel passes only datagrams from the server.
class ConnectedSocketTransport final : public Transport {
 public:
  explicit ConnectedSocketTransport(int fd) : m_socket(fd) {}

  int send(std::span<const std::uint8_t> datagram) override {
    return static_cast<int>(::send(m_socket.fd(), datagram.data(), datagram.size(), 0));
  }

  int poll() override { return pollSocket(m_socket.fd()); }

  // Checks no sender because the connected socket already drops other senders, so fromServer keeps
  // its default of true.
  ReceiveResult receive(std::span<std::uint8_t> buffer) override {
    ReceiveResult result;
    result.length = static_cast<int>(::recv(m_socket.fd(), buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT));
    return result;
  }

  // Only the unconnected module reports that it writes the debug log entries.
  bool writesDebugLog() const override { return false; }
  int descriptor() const override { return m_socket.fd(); }

 private:
  SocketHolder m_socket;
};

std::unique_ptr<Transport> openRawSocket(std::string_view host, int port) {
  sockaddr_in server{};
  if (!resolveIpv4(host, port, server)) return nullptr;
  const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (fd < 0) return nullptr;
  // The transport is made before bind, so on a bind failure its SocketHolder closes the socket as
  // nullptr is returned.
  auto transport = std::make_unique<RawSocketTransport>(fd, server);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  // Port 0 lets the system choose a free local port.
  local.sin_port = 0;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return nullptr;
  enlargeReceiveBuffer(fd);
  return transport;
}

std::unique_ptr<Transport> openConnectedSocket(std::string_view host, int port) {
  sockaddr_in server{};
  if (!resolveIpv4(host, port, server)) return nullptr;
  const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (fd < 0) return nullptr;
  auto transport = std::make_unique<ConnectedSocketTransport>(fd);
  // As with bind above, a failed connect closes the socket through the already-built transport.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) return nullptr;
  enlargeReceiveBuffer(fd);
  return transport;
}

} // namespace

// Any module value other than the two known ones yields nullptr without resolving the host.
std::unique_ptr<Transport> openNetworkModule(int module, std::string_view host, int port) {
  switch (module) {
    case kRawSocketModule:
      return openRawSocket(host, port);
    case kStandardModule:
      return openConnectedSocket(host, port);
    default:
      return nullptr;
  }
}

std::string_view networkModuleName(int module) {
  switch (module) {
    case kRawSocketModule:
      return "prenolt.network";
    case kStandardModule:
      return "standard";
    default:
      return "";
  }
}

} // namespace korvane::session
