// Test doubles of the program's commands: a recording AppUi, scripted selected rows and a
// temporary folder.
#pragma once

#include "app/app_ui.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::app::testing {

// Owns a fresh folder under the system temporary directory and deletes it, with everything in it,
// when destroyed. Copying is deleted so only one object ever removes the folder.
class TempDir {
public:
  TempDir() {
    // mkdtemp replaces the trailing six X's in place, so the pattern must be a writable buffer,
    // here the local string's own characters.
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-app-XXXXXX").string();
    m_path = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  // With a trailing '/'.
  std::string path() const { return m_path.string() + "/"; }
  // Joins without a trailing slash, e.g. file("db.db") gives "<folder>/db.db", unlike path().
  std::string file(const std::string &name) const { return (m_path / name).string(); }

private:
  std::filesystem::path m_path;
};

// Every call as one line: "open:About", "clipboard:text", "box:title|text|info", ...
class RecordingUi final : public AppUi {
public:
  // Every call is appended in call order, and tests compare the whole vector, so an extra or
  // missing call fails them.
  std::vector<std::string> events;
  // fileRequester takes answers from the front, one per call; once the queue is empty it returns
  // "", the same as a cancelled requester.
  std::deque<std::string> fileAnswers;  // empty: cancelled
  // Returned by focusedControl; -1 by default, a value tests treat as no control Return acts on.
  int focus = -1;
  std::string boxText;
  // Starts with "!clear" as the real box's list does, and addCommandBoxEntry appends each listed
  // text.
  std::vector<std::string> history{"!clear"};
  std::vector<players::PlayerRecord> databaseRows;

  void openQuickConnect() override { events.push_back("open:QuickConnect"); }
  void openServerManager() override { events.push_back("open:ServerManager"); }
  void openAbout() override { events.push_back("open:About"); }
  void openKickPlayer() override { events.push_back("open:KickPlayer"); }
  void openBanPlayer() override { events.push_back("open:BanPlayer"); }
  void openAddBan() override { events.push_back("open:AddBan"); }
  void openSettings() override { events.push_back("open:Settings"); }
  void quickConnectReturn() override { events.push_back("quickConnectReturn"); }
  void appendSettingsPlaceholder(int menuNumber) override { events.push_back("placeholder:" + std::to_string(menuNumber)); }
  void firstRunReturn() override { events.push_back("firstRunReturn"); }
  void requestQuit() override { events.push_back("quit"); }

  int focusedControl() const override { return focus; }
  void findInBanList() override { events.push_back("findInBanList"); }
  std::string commandBoxText() const override { return boxText; }
  std::vector<std::string> commandBoxHistory() const override { return history; }
  void addCommandBoxEntry(const CommandBoxEntry &entry) override {
    history.push_back(entry.text);
    // Records the image number too, e.g. "entry:[Tester] hi|9" for a chat line and
    // "entry:!players|-1" for a console line.
    events.push_back("entry:" + entry.text + "|" + std::to_string(entry.image));
  }
  void emptyCommandBox() override {
    // Clearing boxText means a later commandBoxText() call sees the box empty.
    boxText.clear();
    events.push_back("emptyBox");
  }
  void clearLogView() override { events.push_back("clearLog"); }
  void setDatabaseRows(std::vector<players::PlayerRecord> rows) override {
    std::string names;
    for (const players::PlayerRecord &r : rows) names += (names.empty() ? "" : ",") + r.name + "@" + r.server;
    events.push_back("database:" + names);
    databaseRows = std::move(rows);
  }
  void copyLogSelection() override { events.push_back("copyLog"); }
  void copyChatSelection() override { events.push_back("copyChat"); }

  void setClipboardText(const std::string &text) override { events.push_back("clipboard:" + text); }
  void openUrl(const std::string &url) override { events.push_back("url:" + url); }
  std::string fileRequester(const FileRequesterRequest &request) override {
    events.push_back(std::string(request.mode == RequesterMode::Open ? "open" : "save") + "-requester:" +
                     request.title + "|" + request.startPath + "|" + request.filter);
    if (fileAnswers.empty()) return "";
    std::string answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
  void messageBox(const std::string &text, const std::string &title, BoxIcon icon) override {
    // The "|info" suffix is added only for the Information icon, so other icons record just title
    // and text.
    events.push_back("box:" + title + "|" + text + (icon == BoxIcon::Information ? "|info" : ""));
  }
};

// Maps a list view number to its selected row's cells. A view missing from the map reports no
// selection, so clearing the map makes every list look unselected.
class ScriptedRows final : public SelectedRows {
public:
  std::map<int, std::vector<std::string>> rows;
  std::optional<std::vector<std::string>> selectedRow(int listView) const override {
    const auto it = rows.find(listView);
    if (it == rows.end()) return std::nullopt;
    return it->second;
  }
};

} // namespace korvane::app::testing
