// The two network modules that move datagrams: 0 "prenolt.network" (an unconnected UDP socket)
// and 1 "standard" (a connected UDP socket). Any other module value fails every connect.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace korvane::session {

inline constexpr int kRawSocketModule = 0;
inline constexpr int kStandardModule = 1;
// Receive buffer asked for on both sockets (the system may grant less): room for a burst of several
// thousand datagrams while the network thread is busy elsewhere.
inline constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;

// Result of one receive. length is the datagram's full length (it may exceed the buffer; then only
// the buffer's size was read); negative on error or when nothing was read.
struct ReceiveResult {
  int length = -1;
  // False when the datagram came from another address or port than the server's.
  bool fromServer = true;
};

// One open connection of a network module. Not thread-safe: the session serialises its use.
class Transport {
 public:
  virtual ~Transport() = default;
  // Sends one datagram; returns the bytes sent or a negative value. No pause, no logging.
  virtual int send(std::span<const std::uint8_t> datagram) = 0;
  // 1 when a datagram waits, 0 when not, negative on a socket error. Never waits.
  virtual int poll() = 0;
  virtual ReceiveResult receive(std::span<std::uint8_t> buffer) = 0;
  // Whether this module writes "[SEND]" and "[RECV]" entries to "debug.log".
  virtual bool writesDebugLog() const = 0;
  // The socket a wait can poll for incoming datagrams; -1 when there is none.
  virtual int descriptor() const { return -1; }
};

// Opens a connection to host:port with the given module; nullptr when the name does not resolve,
// the socket cannot be made, or the module value is unknown.
std::unique_ptr<Transport> openNetworkModule(int module, std::string_view host, int port);

// "prenolt.network", "standard", or "" for an unknown module (the name shown in the start-up log).
std::string_view networkModuleName(int module);

} // namespace korvane::session
