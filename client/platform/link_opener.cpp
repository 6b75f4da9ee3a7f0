// Link opener: checks the link, then posix_spawnp of xdg-open with the link as one argument.
#include "platform/link_opener.h"

#include "platform/thread_start.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

// The process environment, handed to posix_spawnp so the child inherits it.
extern char** environ;

namespace korvane::platform {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Number of code points of valid UTF-8, or npos for invalid UTF-8.
std::size_t utf8CodePoints(std::string_view text) {
  std::size_t count = 0;
  // `count` grows by one per decoded sequence while `i` moves by the sequence's byte length; for
  // example "é" (C3 A9) gives lead C3, length 2, cp = (3 << 6) | 0x29 = 0xE9, count 1.
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      length = 1;
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      cp = lead & 0x07;
    } else {
      return std::string_view::npos;
    }
    // A sequence cut off by the end of the text is invalid.
    if (i + length > text.size()) return std::string_view::npos;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::string_view::npos;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMinimum is indexed by length; for example C0 80 decodes to 0, below 0x80, so it is rejected
    // as overlong.
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::string_view::npos;
    i += length;
  }
  return count;
}

// posix_spawnp with stdin from /dev/null and every descriptor above stderr closed in the child;
// a detached thread waits for the child so that it leaves no zombie.
bool spawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawnp wants char* elements; the strings in `argv` stay alive through the call, and the
  // array ends with the required null.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The child inherits only stdin (now /dev/null), stdout and stderr; every other descriptor is
  // closed in the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t pid = 0;
  const int result = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  // The file actions are destroyed whether or not the spawn worked.
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) return false;
  // The detached thread owns the pid by value and reaps the child; waitpid is retried only after
  // EINTR, and any other error ends the wait.
  std::thread([pid] {
    threadStarted();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

// The spawner is read and written only under this mutex; openLink copies it under the lock and
// calls the copy outside, so a spawner can itself call setLinkSpawner.
std::mutex g_spawnerMutex;
Spawner g_spawner;

} // namespace

bool isOpenableLink(std::string_view url) {
  // The scheme is checked first, then every byte below 0x20 and DEL is refused, then the UTF-8 is
  // decoded and counted.
  if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://")) return false;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  const std::size_t codePoints = utf8CodePoints(url);
  // The limit is in code points, not bytes: 255 copies of "é" (510 bytes) still pass.
  return codePoints != std::string_view::npos && codePoints <= kMaxLinkCodePoints;
}

bool openLink(std::string_view url) {
  if (!isOpenableLink(url)) return false;
  // The whole link is a single argument and no shell is involved, so its characters are never
  // interpreted.
  const std::vector<std::string> argv{"xdg-open", std::string(url)};
  Spawner spawner;
  {
    std::lock_guard lock(g_spawnerMutex);
    spawner = g_spawner;
  }
  return spawner ? spawner(argv) : spawnDetached(argv);
}

void setLinkSpawner(Spawner spawner) {
  std::lock_guard lock(g_spawnerMutex);
  g_spawner = std::move(spawner);
}

} // namespace korvane::platform
