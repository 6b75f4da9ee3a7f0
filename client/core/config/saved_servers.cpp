// Saved servers: "favs.dat" and the Server Manager's add, update and remove.
#include "config/saved_servers.h"

#include "config/file_io.h"
#include "config/number_text.h"
#include "config/text_lines.h"

namespace korvane::config {
namespace {

// Owner-only: the file holds the servers' remote-console passwords.
constexpr mode_t kFavsFileMode = 0600;

// The reader's loop step and the padding in addSavedServer both depend on this: description, host,
// port and password, one record after another.
constexpr size_t kLinesPerServer = 4;

// Only the space character is trimmed, not tabs. "  a b " becomes "a b", and a text of nothing but
// spaces becomes empty.
std::string trimSpaces(const std::string &s) {
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// For example, n = 0 gives "New Server (0)", and addSavedServer tries that name first.
std::string newServerName(int n) { return "New Server (" + std::to_string(n) + ")"; }

} // namespace

std::string startupButtonText(const std::string &description) { return "\\cCCCCCC" + description + "\\n"; }
std::string addedButtonText(const std::string &description) { return "\\cffffff" + description; }
std::string changedButtonText(const std::string &description) { return "\\cffffff" + description + "\\n"; }

Status readSavedServers(const std::string &path, std::vector<SavedServer> &servers) {
  servers.clear();
  std::string bytes;
  if (Status s = readWholeFile(path, bytes); s != Status::Ok) return s;
  const std::vector<std::string> lines = splitLines(bytes);
  // An index past the end reads as an empty line. So a 6-line file gives two servers, and the
  // second has port 0 (from empty text) and an empty password.
  auto line = [&lines](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  for (size_t i = 0; i < lines.size(); i += kLinesPerServer) {
    SavedServer server;
    server.description = line(i);
    server.host = line(i + 1);
    server.port = parseLeadingInteger(line(i + 2));
    server.password = line(i + 3);
    servers.push_back(std::move(server));
  }
  return Status::Ok;
}

std::string formatSavedServers(const std::vector<SavedServer> &servers) {
  std::string out;
  for (const SavedServer &s : servers) {
    out += s.description + "\r\n" + s.host + "\r\n" + std::to_string(s.port) + "\r\n" + s.password + "\r\n";
  }
  return out;
}

SavedServers::SavedServers(std::string favsPath, SavedServersView &view)
    : m_path(std::move(favsPath)), m_view(view) {}

Status SavedServers::load() { return readSavedServers(m_path, m_servers); }

void SavedServers::buildServerButtons() {
  for (SavedServer &s : m_servers) s.button = m_view.insertServerButton(startupButtonText(s.description));
}

bool SavedServers::savedServerExists(const std::string &description) const {
  const std::string wanted = trimSpaces(description);
  for (const SavedServer &s : m_servers) {
    if (s.description == wanted) return true;
  }
  return false;
}

Status SavedServers::addSavedServer() {
  int n = 0;
  while (savedServerExists(newServerName(n))) ++n;
  SavedServer server;
  server.description = newServerName(n);
  server.port = kNewServerPort;
  // The record goes after what the file holds now. A short last record, or an empty line after the
  // last one, was read as a whole entry: complete it with empty lines so the new record starts on a
  // record of its own.
  std::string content;
  // A missing file counts as empty content, so the first add creates it. Any other read failure is
  // reported as WriteError before the list or the view changes.
  if (Status s = readWholeFile(m_path, content); s != Status::Ok && s != Status::NotFound) return Status::WriteError;
  // If the last line has no line break, one is added so the new record cannot join the end of that
  // line.
  if (!content.empty() && content.back() != '\n' && content.back() != '\r') content += "\r\n";
  for (size_t lines = splitLines(content).size(); lines % kLinesPerServer != 0; ++lines) content += "\r\n";
  content += formatSavedServers({server});
  // The file is written before the list and the toolbar change, so a failed write leaves both as
  // they were.
  if (Status s = replaceFileAtomically(m_path, content, kFavsFileMode); s != Status::Ok) return s;

  server.button = m_view.insertServerButton(addedButtonText(server.description));
  m_servers.push_back(std::move(server));
  // The list is refilled, the new last item is selected, the band is shown now that the list is
  // not empty, and a selection event is posted so the fields fill from the new entry.
  fillServerManagerList();
  m_view.selectServerManagerItem(m_servers.size() - 1);
  updateServersBand();
  m_view.postServerManagerSelection();
  return Status::Ok;
}

Status SavedServers::updateSavedServer(size_t selected, const SavedServerFields &fields) {
  for (const std::string *field : {&fields.description, &fields.host, &fields.port, &fields.password}) {
    // All four fields are checked before anything is assigned, so on a line break the list, the
    // view and the file all stay unchanged.
    if (field->find_first_of("\r\n") != std::string::npos) return Status::LineBreakInValue;
  }
  if (selected < m_servers.size()) {
    SavedServer &s = m_servers[selected];
    // The description is stored trimmed, as savedServerExists compares it. The host and password
    // are kept exactly as typed.
    s.description = trimSpaces(fields.description);
    s.host = fields.host;
    // Port text "80abc" stores 80, and text with no leading digits stores 0.
    s.port = parseLeadingInteger(fields.port);
    s.password = fields.password;
    m_view.setServerManagerItemText(selected, s.description);
    m_view.changeServerButton(s.button, changedButtonText(s.description));
    m_view.postServerManagerSelection();
  }
  // The whole file is rebuilt from the list, which also drops any padding lines that
  // addSavedServer appended.
  return rewriteFile();
}

Status SavedServers::removeSavedServer(size_t selected) {
  if (selected < m_servers.size()) {
    // The toolbar position is taken to be the list index. This holds because buttons are only ever
    // appended in list order by buildServerButtons and addSavedServer.
    m_view.removeServerButton(selected);
    m_servers.erase(m_servers.begin() + static_cast<std::ptrdiff_t>(selected));
  }
  // The list and the Server Manager are refreshed whether or not the write succeeds; the write's
  // status is returned afterwards.
  Status s = rewriteFile();
  fillServerManagerList();
  updateServersBand();
  m_view.postServerManagerSelection();
  return s;
}

void SavedServers::fillServerManagerList() {
  std::vector<std::string> descriptions;
  descriptions.reserve(m_servers.size());
  for (const SavedServer &s : m_servers) descriptions.push_back(s.description);
  m_view.fillServerManagerList(descriptions);
}

void SavedServers::updateServersBand() { m_view.showServersBand(!m_servers.empty()); }

Status SavedServers::rewriteFile() {
  // Passes the test hook, so a test can act between the new file being written and its rename into
  // place.
  return replaceFileAtomically(m_path, formatSavedServers(m_servers), kFavsFileMode, m_beforeRename);
}

} // namespace korvane::config
