// posix_spawn of script-started programs, and their reaping.
#include "script/run_process.h"

#include "platform/thread_start.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

// environ is this process's current environment; both spawn calls below hand it unchanged to the
// child.
extern char** environ;

namespace korvane::script {

namespace {

// Receives every file that does not resolve to an executable program. It is itself found through
// PATH, because it is spawned with searchPath true.
constexpr char kOpener[] = "xdg-open";

// True only for a regular file this process may execute. A directory with its execute bit set
// fails the S_ISREG test.
bool isExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program to run for `file`: a path with a '/' or an existing file here stands for itself
// (made absolute, as the child changes folder first); a bare name is looked up in PATH. Empty when
// `file` is no executable program.
std::string programPath(const std::string& file) {
  // The error_code absorbs filesystem failures, so none of these calls throws. A failed absolute()
  // sets error, and the result is then empty.
  std::error_code error;
  if (file.find('/') != std::string::npos || std::filesystem::exists(file, error)) {
    const std::string absolute = std::filesystem::absolute(file, error).string();
    return !error && isExecutableFile(absolute) ? absolute : std::string();
  }
  // With PATH unset, dirs is empty and the loop never runs, so a bare name that is no file here
  // resolves to nothing.
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    // An empty PATH entry (a leading ':' or "a::b") means the current folder. For example, entry
    // "" with file "tool" tries "./tool".
    const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + file;
    if (isExecutableFile(candidate)) return std::filesystem::absolute(candidate, error).string();
    // substr with npos took the rest, so the last entry ends the walk. Otherwise the entry and its
    // colon are dropped.
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return {};
}

// Blocks until the child ends and so reaps it. An EINTR from a signal retries; the exit status is
// ignored.
void waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Owns the spawn attributes and file actions for one start.
class SpawnSetup {
 public:
  explicit SpawnSetup(const ProcessRequest& request) {
    posix_spawn_file_actions_init(&m_actions);
    posix_spawnattr_init(&m_attributes);
    // The folder change happens in the child before exec, which is why programPath and
    // startProcess pass absolute paths.
    if (!request.folder.empty()) posix_spawn_file_actions_addchdir_np(&m_actions, request.folder.c_str());
    if (request.hide) {
      // These opens replace descriptors 0, 1 and 2 in the child: input reads end of file and all
      // output is discarded.
      posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&m_actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&m_actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // Applied after the /dev/null opens, which only touch 0-2, so every inherited descriptor from
    // 3 up is closed in the child.
    posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
    // A clean start: no blocked signals, SIGPIPE back to its default.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&m_attributes, &none);
    posix_spawnattr_setsigdefault(&m_attributes, &defaults);
    // Without these flags, posix_spawn ignores the mask and default set prepared above.
    posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // args is taken by value so argv can point into its writable buffers, which live until the spawn
  // call returns.
  pid_t spawn(const std::string& program, std::vector<std::string> args, bool searchPath) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH for program, while posix_spawn uses it as given. Any spawn error
    // code collapses to -1.
    const int rc = searchPath ? posix_spawnp(&pid, program.c_str(), &m_actions, &m_attributes, argv.data(), environ)
                              : posix_spawn(&pid, program.c_str(), &m_actions, &m_attributes, argv.data(), environ);
    return rc == 0 ? pid : -1;
  }

 private:
  posix_spawn_file_actions_t m_actions;
  posix_spawnattr_t m_attributes;
};

} // namespace

// Example: `a "b c" ""` gives a, "b c" and an empty argument, because a quote marks an argument
// even with no text. `x"y z"w` gives `xy zw`. An unclosed quote takes the rest of the text into
// one argument.
std::vector<std::string> splitParameters(std::string_view parameters) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (const char c : parameters) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inArgument) args.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current.push_back(c);
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

pid_t startProcess(const ProcessRequest& request) {
  if (request.file.empty()) return -1;
  SpawnSetup setup(request);
  const std::string program = programPath(request.file);
  pid_t pid;
  if (!program.empty()) {
    // argv[0] is the file as the caller wrote it, while the spawned path is the resolved absolute
    // one.
    std::vector<std::string> args{request.file};
    for (std::string& arg : splitParameters(request.parameters)) args.push_back(std::move(arg));
    pid = setup.spawn(program, std::move(args), false);
  } else {
    // An existing file is named absolutely, as the child changes folder first; anything else (a URL)
    // goes as written.
    std::error_code error;
    std::string target = request.file;
    if (std::filesystem::exists(target, error)) target = std::filesystem::absolute(target, error).string();
    pid = setup.spawn(kOpener, {kOpener, target}, true);
  }
  if (pid < 0) return -1;
  // Either branch runs exactly one waitFor for the child, so it never stays unreaped.
  if (request.wait) {
    waitFor(pid);
  } else {
    std::thread([pid] {
      platform::threadStarted();
      waitFor(pid);
    }).detach();
  }
  return pid;
}

} // namespace korvane::script
