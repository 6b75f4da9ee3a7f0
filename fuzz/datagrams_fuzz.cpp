// Datagrams through the session's pump: several per input, with multi-part replies, tickets of the
// four list requests (their replies reach the real parsers), expiry, reconnects and handlers that end
// the session.
//
// Input: steps until the end, each an operation byte and its data.
//   op % 8 == 1  request: one byte picks players, bans, missions, admins, a command whose handler
//                disconnects, an echoed command, or a command that never expires
//   op % 8 == 2  time: u16 x 10 ms pass, then one network-thread step (expiry, reconnect, pump)
//   op % 8 == 3  one pump step with nothing received
//   otherwise    a datagram: u16 length, then that many bytes. Bit 0x08 sends them as they are;
//                without it they are the type and body of a datagram whose "BE" header and
//                checksum the harness adds. Bit 0x10 makes them come from a foreign sender.
#include <deque>
#include <memory>

#include "fuzz_support.h"
#include "lists/server_lists.h"
#include "session/packet.h"
#include "session/session.h"

namespace korvane::fuzz {
namespace {

using session::PacketType;
using session::Session;

struct Network {
  std::deque<std::pair<std::string, bool>> incoming;  // bytes, from the server
};

class FakeTransport final : public session::Transport {
public:
  explicit FakeTransport(std::shared_ptr<Network> net) : m_net(std::move(net)) {}
  int send(std::span<const std::uint8_t> datagram) override {
    // A login is answered at once as accepted.
    if (datagram.size() >= session::kHeaderSize && datagram[7] == static_cast<std::uint8_t>(PacketType::Login))
      m_net->incoming.emplace_back(session::buildPacket(PacketType::Login, std::string_view("\x01", 1)), true);
    return static_cast<int>(datagram.size());
  }
  int poll() override { return m_net->incoming.empty() ? 0 : 1; }
  session::ReceiveResult receive(std::span<std::uint8_t> buffer) override {
    if (m_net->incoming.empty()) return {};
    auto [bytes, fromServer] = std::move(m_net->incoming.front());
    m_net->incoming.pop_front();
    std::copy_n(bytes.data(), std::min(buffer.size(), bytes.size()), buffer.data());
    return {static_cast<int>(bytes.size()), fromServer};
  }
  bool writesDebugLog() const override { return false; }

private:
  std::shared_ptr<Network> m_net;
};

class NullWindow final : public session::SessionWindow {
public:
  void addLogLine(std::string_view) override {}
  void clearChat() override {}
  void appendChatLine(std::string_view, session::Rgb, session::Rgb) override {}
  void setTitle(std::string_view) override {}
  void setStatusField(int, std::string_view) override {}
  void showMessageBox(std::string_view, std::string_view) override {}
  void setConnectionControls(bool) override {}
  void enableMainWindow(bool) override {}
  void closeWindow(int) override {}
  void runConnectScript() override {}
};

class NullListsWindow final : public lists::ListsWindow {
public:
  void showBusy(bool) override {}
  void fillPlayerView(lists::PlayerViewUpdate) override {}
  void fillBanView(lists::BanViewUpdate) override {}
  void fillMissionView(std::vector<std::string>) override {}
  void fillAdminView(std::vector<lists::ListRow>) override {}
  void removeBanRow(std::string) override {}
  void addDatabaseRow(std::vector<std::string>) override {}
  void clearListViews() override {}
  std::optional<std::string> askText(std::string, std::string) override { return std::nullopt; }
  void removeSelectedPlayerRow() override {}
  void closeBanPlayerWindow() override {}
  void disableBanButton() override {}
  void closeKickPlayerWindow() override {}
  void disableKickButton() override {}
};

void request(Session &s, lists::ServerLists &lists, std::uint8_t which) {
  std::lock_guard lock(s.networkMutex());
  if (!s.connected()) return;
  switch (which % 7) {
    case 0: (void)lists.requestPlayersTicket(s, lists::kRefreshView); break;
    case 1: (void)lists.requestBans(s, lists::kRefreshView); break;
    case 2: (void)lists.requestMissionsTicket(s); break;
    case 3: (void)lists.requestAdmins(s); break;
    case 4:
      s.sendCommandWithTicket("#shutdown", [](Session &x, std::string_view, std::int32_t) { return x.disconnectServer(); },
                              0, "Shutting down");
      break;
    case 5: s.sendCommandWithTicket("version", nullptr, session::kEchoReplyArgument, ""); break;
    default: s.sendCommandWithTicket("say -1 hi", nullptr, 0, "", false); break;
  }
}

} // namespace
} // namespace korvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace korvane;
  fuzz::ByteReader in(data, size);
  session::ManualClock clock;
  fuzz::NullWindow window;
  fuzz::NullListsWindow listsWindow;
  lists::ServerLists serverLists(listsWindow, {});
  session::SessionSettings settings;
  settings.sendPauseMs = 0;
  settings.reConnectDelay = 1;
  session::Session s(settings, clock, window);
  auto net = std::make_shared<fuzz::Network>();
  s.setTransportFactory([net](int, std::string_view, int) { return std::make_unique<fuzz::FakeTransport>(net); });
  s.setSessionLists(&serverLists);
  s.setCurrentServer({"game.example", 2302, "secret"});
  s.connectServer(session::ConnectOrigin::ScriptOrReconnect);

  const auto pump = [&s] {
    std::lock_guard lock(s.networkMutex());
    s.pumpNetwork();
  };
  while (!in.atEnd()) {
    const std::uint8_t op = in.u8();
    switch (op % 8) {
      case 1: fuzz::request(s, serverLists, in.u8()); break;
      case 2:
        clock.advance(std::int64_t(in.u16()) * 10);
        s.networkThreadStep();
        break;
      case 3: pump(); break;
      default: {
        const std::string_view bytes = in.bytes(in.u16());
        std::string datagram;
        if ((op & 0x08) != 0 || bytes.empty()) {
          datagram.assign(bytes);
        } else {
          datagram = session::buildPacket(static_cast<session::PacketType>(bytes[0]), bytes.substr(1));
        }
        net->incoming.emplace_back(std::move(datagram), (op & 0x10) == 0);
        pump();
        break;
      }
    }
  }
  s.disconnectServer();
  return 0;
}
