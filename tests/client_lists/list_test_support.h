// Test doubles of the list tests: a scripted in-memory server behind the session's transport, and
// recording implementations of the two window interfaces.
#pragma once

#include "lists/lists_window.h"
#include "lists/pending_actions.h"
#include "lists/server_lists.h"
#include "session/packet.h"
#include "session/session.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane::lists::testing {

// One command packet as the client sent it.
struct SentCommand {
  std::uint8_t sequence = 0;
  std::string text;  // the bytes after the sequence, as encoded on the wire
  std::string datagram;
};

// The wire between the session and a scripted server, shared by the test and the session's transport.
// It accepts every login and answers the commands listed in `replies` at once.
struct ScriptedWire {
  std::mutex mutex;
  std::vector<SentCommand> commands;
  std::deque<std::string> incoming;
  std::map<std::string, std::string> replies;
  int logins = 0;

  void pushReply(std::uint8_t sequence, std::string_view text) {
    std::string body(1, static_cast<char>(sequence));
    body += text;
    incoming.push_back(session::buildPacket(session::PacketType::Command, body));
  }
  std::vector<std::string> texts() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const SentCommand &c : commands) out.push_back(c.text);
    return out;
  }
};

class ScriptedTransport final : public session::Transport {
public:
  explicit ScriptedTransport(std::shared_ptr<ScriptedWire> wire) : m_wire(std::move(wire)) {}

  int send(std::span<const std::uint8_t> datagram) override {
    std::lock_guard lock(m_wire->mutex);
    const std::string bytes(reinterpret_cast<const char *>(datagram.data()), datagram.size());
    if (bytes.size() >= 8 && bytes[7] == 0x00) {
      ++m_wire->logins;
      m_wire->incoming.push_back(session::buildPacket(session::PacketType::Login, std::string(1, '\x01')));
    } else if (bytes.size() >= 9 && bytes[7] == 0x01) {
      SentCommand command{static_cast<std::uint8_t>(bytes[8]), bytes.substr(9), bytes};
      if (auto it = m_wire->replies.find(command.text); it != m_wire->replies.end()) {
        m_wire->pushReply(command.sequence, it->second);
      }
      m_wire->commands.push_back(std::move(command));
    }
    return static_cast<int>(datagram.size());
  }
  int poll() override {
    std::lock_guard lock(m_wire->mutex);
    return m_wire->incoming.empty() ? 0 : 1;
  }
  session::ReceiveResult receive(std::span<std::uint8_t> buffer) override {
    std::lock_guard lock(m_wire->mutex);
    if (m_wire->incoming.empty()) return {};
    const std::string datagram = std::move(m_wire->incoming.front());
    m_wire->incoming.pop_front();
    const std::size_t n = std::min(datagram.size(), buffer.size());
    std::copy_n(datagram.begin(), n, buffer.begin());
    return {static_cast<int>(datagram.size()), true};
  }
  bool writesDebugLog() const override { return false; }

private:
  std::shared_ptr<ScriptedWire> m_wire;
};

class RecordingSessionWindow final : public session::SessionWindow {
public:
  std::vector<std::string> logLines;
  std::vector<std::string> chatLines;
  std::vector<std::string> messageBoxes;

  void addLogLine(std::string_view line) override { logLines.emplace_back(line); }
  void clearChat() override {}
  void appendChatLine(std::string_view line, session::Rgb, session::Rgb) override { chatLines.emplace_back(line); }
  void setTitle(std::string_view) override {}
  void setStatusField(int, std::string_view) override {}
  void showMessageBox(std::string_view text, std::string_view) override { messageBoxes.emplace_back(text); }
  void setConnectionControls(bool) override {}
  void enableMainWindow(bool) override {}
  void closeWindow(int) override {}
  void runConnectScript() override {}
};

// Records every call; the answers of askText are scripted.
class RecordingListsWindow final : public ListsWindow {
public:
  std::vector<bool> busy;
  std::vector<PlayerViewUpdate> playerViews;
  std::vector<BanViewUpdate> banViews;
  std::vector<std::vector<std::string>> missionViews;
  std::vector<std::vector<ListRow>> adminViews;
  std::vector<std::string> removedBanRows;
  std::vector<std::vector<std::string>> databaseRows;
  int clears = 0;
  std::vector<std::pair<std::string, std::string>> questions;  // title, prompt
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> dialogSteps;

  void showBusy(bool on) override { busy.push_back(on); }
  void fillPlayerView(PlayerViewUpdate update) override { playerViews.push_back(std::move(update)); }
  void fillBanView(BanViewUpdate update) override { banViews.push_back(std::move(update)); }
  void fillMissionView(std::vector<std::string> missions) override { missionViews.push_back(std::move(missions)); }
  void fillAdminView(std::vector<ListRow> rows) override { adminViews.push_back(std::move(rows)); }
  void removeBanRow(std::string guidOrIp) override { removedBanRows.push_back(std::move(guidOrIp)); }
  void addDatabaseRow(std::vector<std::string> columns) override { databaseRows.push_back(std::move(columns)); }
  void clearListViews() override { ++clears; }
  std::optional<std::string> askText(std::string title, std::string prompt) override {
    questions.emplace_back(std::move(title), std::move(prompt));
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
  void removeSelectedPlayerRow() override { dialogSteps.push_back("remove selected player row"); }
  void closeBanPlayerWindow() override { dialogSteps.push_back("close Ban Player window"); }
  void disableBanButton() override { dialogSteps.push_back("disable Ban button"); }
  void closeKickPlayerWindow() override { dialogSteps.push_back("close Kick Player window"); }
  void disableKickButton() override { dialogSteps.push_back("disable Kick button"); }
};

// A players database that remembers GUIDs and reports the first sighting of each as new.
class RecordingPlayerRecorder final : public PlayerRecorder {
public:
  bool on = true;
  std::vector<std::string> stored;  // name|server|date
  std::vector<std::string> known;
  std::vector<std::string> batchEvents;  // "begin", the names stored, "end"

  bool enabled() const override { return on; }
  void beginRefresh() override { batchEvents.push_back("begin"); }
  void endRefresh() override { batchEvents.push_back("end"); }
  bool storePlayer(const PlayerEntry &player, std::string server, std::string date) override {
    batchEvents.push_back(player.name);
    stored.push_back(player.name + "|" + server + "|" + date);
    if (std::find(known.begin(), known.end(), player.guid) != known.end()) return false;
    known.push_back(player.guid);
    return true;
  }
};

// A session on the scripted wire with the lists layer and the action queue attached.
struct ListsRig {
  explicit ListsRig(ListsSettings listSettings = {}, session::SessionSettings sessionSettings = {})
      : wire(std::make_shared<ScriptedWire>()),
        lists(window, listSettings, &recorder),
        queue(session, lists),
        session(sessionSettings, clock, sessionWindow) {
    session.setTransportFactory([w = wire](int, std::string_view, int) {
      return std::make_unique<ScriptedTransport>(w);
    });
    session.setSessionLists(&lists);
    session.setPendingActionSource(&queue);
    session.setCurrentServer({"10.1.2.3", 2302, "secret"});
  }

  void connect() { session.connectServer(session::ConnectOrigin::ScriptOrReconnect); }
  // One step of the network thread, the command pause after the previous one: a queued action
  // may go in every step.
  void pump() {
    clock.advance(session.settings().sendPauseMs);
    std::lock_guard lock(session.networkMutex());
    session.pumpNetwork();
  }
  std::size_t sentCount() {
    std::lock_guard lock(wire->mutex);
    return wire->commands.size();
  }
  std::vector<std::string> textsFrom(std::size_t first) {
    const std::vector<std::string> all = wire->texts();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())), all.end()};
  }
  std::optional<session::PendingRequest> ticket(std::uint8_t sequence) {
    for (const session::PendingRequest &t : session.pendingRequests()) {
      if (t.sequence == sequence) return t;
    }
    return std::nullopt;
  }

  std::shared_ptr<ScriptedWire> wire;
  session::ManualClock clock;
  RecordingSessionWindow sessionWindow;
  RecordingListsWindow window;
  RecordingPlayerRecorder recorder;
  // The lists layer and the queue outlive the session, whose tickets and hooks point at them.
  ServerLists lists;
  ActionQueue queue;
  session::Session session;
};

} // namespace korvane::lists::testing
