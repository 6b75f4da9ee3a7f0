// Reading the update description and the thread that fetches it.
#include "net/update_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <vector>

#include "net/http_client.h"
#include "platform/text_encoding.h"
#include "platform/thread_start.h"

namespace korvane::net {
namespace {

struct KnownCommand {
  std::string_view name;
  int arguments;
};

// Commands a release block may hold, with their argument counts. They are read to follow the
// blocks; this program carries none of them out.
constexpr std::array<KnownCommand, 8> kKnownCommands{{
    {"DownloadFile", 2},
    {"RenameFile", 2},
    {"CopyFile", 2},
    {"DeleteFile", 1},
    {"DeleteFiles", 2},
    {"CreateDirectory", 1},
    {"DeleteDirectory", 1},
    {"ShellExecute", 4},
}};

struct UpdateCommand {
  std::string name;
  std::vector<std::string> arguments;
};

struct UpdateRelease {
  std::string version;
  std::vector<UpdateCommand> commands;
};

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// The description as UTF-8, or nothing when its byte-order mark names an encoding other than UTF-8.
std::optional<std::string> decodeDescription(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
      bytes.starts_with(std::string_view("\x00\x00\xFE\xFF", 4))) {
    return std::nullopt;
  }
  return platform::ansiToUtf8(bytes);
}

// Lines end at CR LF, LF or CR.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// "Name: a, b": a known command keeps as many arguments as its table entry gives.
std::optional<UpdateCommand> parseCommand(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string name = cleanUpdateLine(line.substr(0, colon));
  const auto known = std::find_if(kKnownCommands.begin(), kKnownCommands.end(),
                                  [&](const KnownCommand& c) { return equalsNoCase(c.name, name); });
  if (known == kKnownCommands.end()) return std::nullopt;
  UpdateCommand command{name, {}};
  std::string_view rest = line.substr(colon + 1);
  for (int i = 0; i < known->arguments; ++i) {
    const std::size_t comma = rest.find(',');
    command.arguments.push_back(cleanUpdateLine(rest.substr(0, comma)));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  return command;
}

// The releases in file order, or nothing when reading stopped early (a release block of an
// unlisted or empty version, or the end of the file inside a release block).
std::optional<std::vector<UpdateRelease>> readReleases(std::string_view text) {
  enum class State { Outside, InReleases, InRelease };
  State state = State::Outside;
  std::vector<UpdateRelease> releases;
  // The first listed release of each version, so that a release block finds its own in one look-up
  // however long the list is.
  std::unordered_map<std::string, std::size_t> firstListed;
  UpdateRelease* current = nullptr;
  for (const std::string_view raw : splitLines(text)) {
    const std::string line = cleanUpdateLine(raw);
    switch (state) {
    case State::Outside:
      if (startsWithNoCase(line, "releases") && cleanUpdateLine(std::string_view(line).substr(8)) == "{") {
        state = State::InReleases;
      } else if (startsWithNoCase(line, "release:") && line.ends_with('{')) {
        const std::string version = cleanUpdateLine(std::string_view(line).substr(8, line.size() - 9));
        const auto listed = firstListed.find(version);
        if (version.empty() || listed == firstListed.end()) return std::nullopt;
        current = &releases[listed->second];
        state = State::InRelease;
      }
      break;
    case State::InReleases:
      if (line == "}") {
        state = State::Outside;
      } else if (!line.empty()) {
        firstListed.emplace(line, releases.size());
        releases.push_back({line, {}});
      }
      break;
    case State::InRelease:
      if (line == "}") {
        state = State::Outside;
        current = nullptr;
      } else if (auto command = parseCommand(line)) {
        current->commands.push_back(std::move(*command));
      }
      break;
    }
  }
  if (state == State::InRelease) return std::nullopt;
  return releases;
}

} // namespace

std::string cleanUpdateLine(std::string_view line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  std::string out;
  out.reserve(line.size());
  for (const char c : line) {
    if (c != '\t') out.push_back(c);
  }
  return out;
}

bool updateAvailable(std::string_view bytes, std::string_view runningVersion) {
  const std::optional<std::string> text = decodeDescription(bytes);
  if (!text) return false;
  const std::optional<std::vector<UpdateRelease>> releases = readReleases(*text);
  if (!releases || releases->empty()) return false;
  const bool listed = std::any_of(releases->begin(), releases->end(),
                                  [&](const UpdateRelease& r) { return r.version == runningVersion; });
  return listed && releases->back().version != runningVersion;
}

UpdateCheckConfig UpdateCheckConfig::fromEnvironment() {
  UpdateCheckConfig config;
  if (const char* url = std::getenv(kUpdateUrlVariable); url && *url) config.url = url;
  if (const char* caFile = std::getenv(kCaFileVariable); caFile && *caFile) config.caFile = caFile;
  return config;
}

UpdateChecker::UpdateChecker(Callback onUpdate, UpdateCheckConfig config)
    : m_thread([onUpdate = std::move(onUpdate), config = std::move(config)](std::stop_token stop) {
        platform::threadStarted();
        HttpRequest request;
        request.url = config.url;
        request.userAgent = std::string("Korvane/") + kRunningVersion;
        request.allowedSchemes = "https";
        request.maxRedirects = kUpdateMaxRedirects;
        request.connectTimeout = config.connectTimeout;
        request.totalTimeout = config.totalTimeout;
        request.maxBodyBytes = kUpdateMaxBytes;
        request.caFile = config.caFile;
        request.stop = stop;
        const HttpResponse response = httpFetch(request);
        if (response.result != HttpResult::Ok || stop.stop_requested()) return;
        if (updateAvailable(response.body) && onUpdate) onUpdate();
      }) {}

} // namespace korvane::net
