// Helpers of the program's tests.
#include "program_test_support.h"

#include "layer/screenshot.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "script/engine_binding.h"
#include "test_display.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/toplevel.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

// Declared so that both spawns below hand the child this process's environment, including the
// variables set with setenv just before.
extern char **environ;

namespace korvane::ui::testing {

namespace {

// Long enough for a loaded machine; a program that works starts or ends well before.
constexpr auto kProcessLimit = std::chrono::seconds(20);

} // namespace

TempFolder::TempFolder() {
  // mkdtemp fills in the trailing XXXXXX in place, so the pattern must be a writable buffer, which
  // the non-const string's data() provides.
  std::string pattern = (std::filesystem::temp_directory_path() / "korvane-program-XXXXXX").string();
  m_path = ::mkdtemp(pattern.data());
}

TempFolder::~TempFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code error;
  std::filesystem::remove_all(m_path, error);
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string &path, const std::string &bytes) {
  // Missing parent folders are made first, so nested names such as "Korvane/favs.dat" can be
  // written into a fresh folder.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

void ProgramRig::addEngine() {
  const std::string name = script::engineLibraryName();
  // copy_file with default options fails if the target already exists, so call this at most once
  // per rig.
  std::filesystem::copy_file(std::string(KORVANE_BIN_DIR) + "/" + name, program.file(name));
}

void ProgramRig::writeFavs(const std::string &bytes) { writeFile(appData.file("Korvane/favs.dat"), bytes); }

int ProgramRig::run(const std::function<void()> &driver) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // No accessibility bus on the test display (its bridge would keep what it read until exit).
  ::setenv("NO_AT_BRIDGE", "1", 1);
  // The program starts on the display opened here, where a busy display is asked again.
  if (!::korvane::testing::openTestDisplay()) return -1;
  ApplicationOptions options;
  options.args = args;
  options.programFolder = program.path();
  options.appData = appData.path();
  options.crashBoxProgram = std::string(KORVANE_BIN_DIR) + "/korvane";
  // Quit is requested after the driver returns, so the run ends even when the driver itself did
  // not quit.
  options.driver = [driver] {
    driver();
    requestQuit();
  };
  // The working directory is saved and restored around the run so a change made during it does not
  // carry into later tests.
  const std::string cwd = std::filesystem::current_path().string();
  const int code = runApplication("korvane", options);
  std::filesystem::current_path(cwd);
  return code;
}

// The file name goes unescaped into a script string literal, so it must not contain a double
// quote.
std::string markScript(const std::string &file) {
  return "Function Export Main(arg As String)\n  Dim f As Integer\n  f = CreateFile(\"" + file +
         "\")\n  WriteString(f, \"ran\")\n  CloseFile(f)\nEndFunction\n";
}

// The settings text uses CR LF line ends.
void writeScriptSettings(ProgramRig &rig, const std::string &start, const std::string &exit) {
  rig.writeProgramFile("kvscriptsettings.ini", "class kvScriptSettings{\r\n  StartScript = \"" + start +
                                                   "\"\r\n  ExitScript = \"" + exit + "\"\r\n}\r\n");
}

// Polls every 10 ms up to kProcessLimit (20 s) without processing GUI events.
bool waitForFile(const std::string &path) {
  const auto end = std::chrono::steady_clock::now() + kProcessLimit;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

ProgramProcess::ProgramProcess(ProgramRig &rig) {
  const std::string program = rig.program.file("korvane");
  std::error_code error;
  // A hard link is tried first; on any error the binary is copied instead.
  std::filesystem::create_hard_link(std::string(KORVANE_BIN_DIR) + "/korvane", program, error);
  if (error) std::filesystem::copy_file(std::string(KORVANE_BIN_DIR) + "/korvane", program);
  ::setenv("APPDATA", rig.appData.path().c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
  // On a failed spawn m_pid stays -1, so started() reports false.
  if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv, environ) != 0) m_pid = -1;
}

ProgramProcess::~ProgramProcess() {
  // m_status is set only once waitForEnd has reaped the child; otherwise it is killed and reaped
  // here so no zombie is left.
  if (m_pid > 0 && !m_status) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
}

void ProgramProcess::signal(int number) const { ::kill(m_pid, number); }

std::optional<int> ProgramProcess::waitForEnd() {
  const auto end = std::chrono::steady_clock::now() + kProcessLimit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    // With WNOHANG, waitpid returns 0 while the child runs; the stored status also tells the
    // destructor not to kill a reaped pid.
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) return m_status = status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Events are settled between checks so that `done` can become true through GUI work.
    settleEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool runTool(const std::vector<std::string> &args) {
  std::vector<std::string> copy = args;
  std::vector<char *> argv;
  for (std::string &arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // The child is reaped inside waitUntil, so the event loop keeps running while the tool works;
  // 20000 ms is the 20 s limit.
  const bool ended = waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20000);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  // Only a normal exit with status 0 counts; a time-out, a death by signal or a non-zero code
  // gives false.
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void closeMainWindow() {
  if (wxTopLevelWindow *main = window(kMainWindow)) main->Close();
}

namespace {

// How many colours the picture shows, up to two.
std::size_t coloursOf(const wxImage &image) {
  std::set<unsigned> colours;
  const unsigned char *data = image.GetData();
  // Samples every 97th pixel at 3 bytes per pixel and stops at two colours: a 100×100 image gives
  // i = 0, 97, …, 9991, so 104 samples.
  for (int i = 0; i < image.GetWidth() * image.GetHeight() && colours.size() < 2; i += 97) {
    // Packs R, G and B into one 24-bit value.
    colours.insert((data[3 * i] << 16) | (data[3 * i + 1] << 8) | data[3 * i + 2]);
  }
  return colours.size();
}

} // namespace

std::string screenshot(wxTopLevelWindow &window, const std::string &name) {
  const std::filesystem::path folder = std::filesystem::path(KORVANE_SCREENSHOT_DIR);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / (name + ".png")).string();
  // The PNG handler is registered only the first time it is needed.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  // On a busy display the window may be mapped before it is painted: take the picture again.
  constexpr int kAttempts = 40;
  // A failed read is retried, not reported in a box.
  wxLogNull quiet;
  wxImage image;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // A one-colour picture counts as not yet painted and is taken again.
    if (saveWindowPng(window, path) && image.LoadFile(path, wxBITMAP_TYPE_PNG) && coloursOf(image) > 1) return path;
    // A condition that never holds makes this a 25 ms pause that keeps events flowing, so the 40
    // attempts span at least one second.
    waitUntil([] { return false; }, 25);
  }
  // IsOk tells a loaded but uniform picture from one never saved or loaded; the path is returned
  // either way.
  ADD_FAILURE() << path << (image.IsOk() ? " shows one colour only" : " was not saved");
  return path;
}

} // namespace korvane::ui::testing
