// The program's core state: start-up steps on real folders, and quitting while the loopback server
// streams, while a trigger hook blocks, and while a trigger logs in to a silent server.
#include "app/app_core.h"

#include "../client_lists/list_test_support.h"
#include "../client_session/session_test_support.h"
#include "app_test_support.h"
#include "net/http_client.h"
#include "net/update_check.h"
#include "platform/link_opener.h"
#include "platform/thread_start.h"
#include "rcon_server.h"
#include "script/run_process.h"
#include "spy/sound.h"
#include "spy/trigger_calls.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <random>
#include <set>

namespace korvane::app {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// A saved-servers view that draws nothing and hands out button ids counting down from 65535, so
// each inserted button gets an id no earlier button used.
class NullSavedServersView final : public config::SavedServersView {
public:
  // Returns the current id and then lowers it: the first button gets 65535, the second 65534.
  int32_t insertServerButton(const std::string &) override { return m_next--; }
  void changeServerButton(int32_t, const std::string &) override {}
  void removeServerButton(size_t) override {}
  void showServersBand(bool) override {}
  void fillServerManagerList(const std::vector<std::string> &) override {}
  void selectServerManagerItem(size_t) override {}
  void setServerManagerItemText(size_t, const std::string &) override {}
  void postServerManagerSelection() override {}

private:
  int32_t m_next = 65535;
};

// A script window that discards every line and console call; console input always reads as an
// empty string and tray balloons report that they were not shown.
class NullScriptWindow final : public script::ScriptWindow {
public:
  void appendScriptLine(std::string, bool) override {}
  void appendLogLineNoScroll(std::string) override {}
  void setStatusField0(std::string) override {}
  bool showTrayBalloon(std::string, std::string) override { return false; }
  void consoleOpen(std::string) override {}
  void consolePrint(std::string) override {}
  std::string consoleInput() override { return ""; }
  void consoleClose() override {}
  // Only the thread that built this window counts as the UI thread, which in these tests is the
  // thread that built the CoreRig.
  bool onUiThread() const override { return std::this_thread::get_id() == m_uiThread; }
  void dispatchWhileWaiting() override {}

private:
  std::thread::id m_uiThread = std::this_thread::get_id();
};

// One run's folders and windows around an AppCore.
struct CoreRig {
  // Members are built in declaration order, so the temporary folders and the event log exist
  // before the body runs and before sessionWindow receives the log. Because core is declared last,
  // it is destroyed first, while the windows and folders it refers to still exist.
  explicit CoreRig(const std::string &settingsText = "") : sessionWindow(events) {
    // An empty text writes no settings file, so the configuration is read from an empty program
    // folder. The stream is a temporary that closes at the end of the statement, so the file is
    // complete before readAppConfig reads it.
    if (!settingsText.empty()) std::ofstream(program.file("settings.ini")) << settingsText;
    paths.programFolder = program.path();
    paths.dataFolder = appData.path();
    // The configuration is read from the folders set just above and handed to the core.
    config = readAppConfig(paths);
    core = std::make_unique<AppCore>(paths, config, AppWindows{sessionWindow, listsWindow, savedView, scriptWindow},
                                     systemClock, 10);
  }

  TempDir program;
  TempDir appData;
  AppPaths paths;
  AppConfig config;
  session::SystemClock systemClock;
  session::testing::EventLog events;
  session::testing::RecordingWindow sessionWindow;
  lists::testing::RecordingListsWindow listsWindow;
  NullSavedServersView savedView;
  NullScriptWindow scriptWindow;
  std::unique_ptr<AppCore> core;
};

// Settings text that turns the player database on, in the CRLF line form the settings reader is
// given elsewhere in these tests.
constexpr char kDatabaseOn[] = "[Database]\r\nEnable=1\r\n";

// Sends chat lines as fast as the server takes them until destroyed.
class Streamer {
public:
  // The thread captures the server by reference, so the server must outlive the Streamer. The
  // jthread's destructor requests a stop and joins, so sending ends when the Streamer is
  // destroyed.
  explicit Streamer(rcon_server::RconServer &server)
      : m_thread([&server](std::stop_token stop) {
          // The counter makes every line's text different.
          for (int n = 0; !stop.stop_requested(); ++n) {
            server.sendMessage("(Global) Peter: line " + std::to_string(n));
            std::this_thread::sleep_for(1ms);
          }
        }) {}

private:
  std::jthread m_thread;
};

// Counts what the client sends, over every connection it opens, with the real network module.
struct SendCounter {
  std::atomic<int> sends{0};
  std::atomic<int> opened{0};
  std::atomic<int> open{0};
};

// Forwards every call to the real transport and only adjusts the shared counters on the way.
class CountingTransport final : public session::Transport {
public:
  CountingTransport(std::unique_ptr<session::Transport> inner, SendCounter &counter)
      : m_inner(std::move(inner)), m_counter(counter) {
    ++m_counter.opened;
    ++m_counter.open;
  }
  // open drops back to zero only once every wrapped socket has been destroyed.
  ~CountingTransport() override { --m_counter.open; }
  int send(std::span<const std::uint8_t> datagram) override {
    ++m_counter.sends;
    return m_inner->send(datagram);
  }
  int poll() override { return m_inner->poll(); }
  session::ReceiveResult receive(std::span<std::uint8_t> buffer) override { return m_inner->receive(buffer); }
  bool writesDebugLog() const override { return m_inner->writesDebugLog(); }

private:
  std::unique_ptr<session::Transport> m_inner;
  SendCounter &m_counter;
};

// The factory opens the real network module and wraps it. If the module cannot open, it returns
// nullptr without touching the counters. The lambda keeps the counter by reference, so the counter
// must outlive every use of the factory.
session::TransportFactory countingFactory(SendCounter &counter) {
  return [&counter](int module, std::string_view host, int port) -> std::unique_ptr<session::Transport> {
    auto inner = session::openNetworkModule(module, host, port);
    if (!inner) return nullptr;
    return std::make_unique<CountingTransport>(std::move(inner), counter);
  };
}

// A first start switches the working directory to the program folder and creates "Korvane/" under
// home with owner-only permissions.
TEST(AppCoreStartUp, FirstStartMakesTheDataFolderAndAnEmptyDatabaseFile) {
  TempDir program;
  TempDir home;
  const std::string cwd = std::filesystem::current_path().string();
  const AppPaths paths = enterProgramFolder(program.path(), home.path());
  // program.path() ends in '/', so the comparison adds one to the current path.
  EXPECT_EQ(std::filesystem::current_path().string() + "/", program.path());
  // Restores the working directory so later tests run where they started.
  std::filesystem::current_path(cwd);
  EXPECT_EQ(paths.dataFolder, home.path() + "Korvane/");
  EXPECT_TRUE(paths.dataFolderCreated);
  // Masks down to the permission bits and requires exactly owner read, write and execute, with no
  // group or other bits.
  EXPECT_EQ(std::filesystem::status(paths.dataFolder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  // A "favs.dat" that appeared meanwhile is not read at a first start.
  std::ofstream(paths.favsPath()) << "Test\r\n127.0.0.1\r\n2302\r\npw\r\n";
  // The rig first builds a core on its own folders; assigning a new core destroys that one and
  // starts again on the first-start paths.
  CoreRig rig;
  rig.paths = paths;
  rig.core = std::make_unique<AppCore>(paths, rig.config,
                                       AppWindows{rig.sessionWindow, rig.listsWindow, rig.savedView, rig.scriptWindow},
                                       rig.systemClock);
  rig.core->loadSavedServers();
  rig.core->createDatabaseFile();
  EXPECT_TRUE(rig.core->savedServers().servers().empty());
  // createDatabaseFile leaves a file of size zero.
  EXPECT_EQ(std::filesystem::file_size(paths.databasePath()), 0u);
  // rig.config came from the rig's program folder, which has no settings.ini.
  EXPECT_FALSE(rig.core->openDatabase()) << "the database is off by default";
}

// Returns the names, not full paths, of a folder's direct entries, without recursing. A set makes
// the comparisons below ignore order.
std::set<std::string> entriesOf(const std::string &folder) {
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// An earlier run stopped during saves of "settings.ini", "kvspysettings.ini" and "favs.dat": start-up
// removes the temporary files those saves name as their own and leaves everything that only looks
// like one (another length or character, another file's name, another folder, a link or a folder).
TEST(AppCoreStartUp, LeftoverTemporariesOfSavesAreRemoved) {
  const std::string fixture = std::string(KORVANE_TEST_DATA_DIR) + "/leftover_saves/";
  TempDir program;
  TempDir home;
  const auto recursive = std::filesystem::copy_options::recursive;
  // The fixture trees hold the leftover temporaries and their look-alikes; both copies recurse
  // into subfolders.
  std::filesystem::copy(fixture + "program", program.path(), recursive);
  std::filesystem::copy(fixture + "Korvane", home.file("Korvane"), recursive);
  // A folder named like a temporary must survive start-up.
  std::filesystem::create_directory(program.file("settings.ini.Dir123"));
  // The link target is relative, so it resolves inside the data folder; the link itself must be
  // left in place.
  std::filesystem::create_symlink("favs.dat", home.file("Korvane/favs.dat.Lnk123"));
  // Snapshots are taken before start-up so the removals can be checked exactly.
  std::set<std::string> programLeft = entriesOf(program.path());
  std::set<std::string> dataLeft = entriesOf(home.file("Korvane"));

  const std::string cwd = std::filesystem::current_path().string();
  const AppPaths paths = enterProgramFolder(program.path(), home.path());
  std::filesystem::current_path(cwd);

  // The fixture already supplied the "Korvane" folder, so start-up does not create it.
  EXPECT_FALSE(paths.dataFolderCreated);
  // erase returns 1 only if the name was in the snapshot, so this also checks that the fixture
  // really contained each expected leftover.
  for (const char *removed : {"settings.ini.a1B2c3", "settings.ini.Zz9900", "kvspysettings.ini.Qw3rTy"}) {
    ASSERT_EQ(programLeft.erase(removed), 1u) << removed;
  }
  ASSERT_EQ(dataLeft.erase("favs.dat.K9x8Y7"), 1u);
  // After the expected removals, every other entry must remain, and no new entry may appear.
  EXPECT_EQ(entriesOf(program.path()), programLeft);
  EXPECT_EQ(entriesOf(paths.dataFolder), dataLeft);
}

TEST(AppCoreStartUp, DatabaseThatCannotOpenIsOffForTheRunWithALogLine) {
  CoreRig rig(kDatabaseOn);
  // A folder at the database path keeps the file from being created or opened.
  std::filesystem::create_directory(rig.paths.databasePath());
  rig.core->createDatabaseFile();
  EXPECT_FALSE(rig.core->openDatabase());
  EXPECT_EQ(rig.core->database(), nullptr);
  // Exactly one event is recorded: the off line, prefixed with "log:".
  EXPECT_EQ(rig.events.events(), (std::vector<std::string>{std::string("log:") + kDatabaseOffLine}));
  // Quitting then skips the close and still ends cleanly.
  EXPECT_TRUE(rig.core->shutdown(kWorkerJoinBound, nullptr));
}

// The database read on a loader thread: the outcome and the records reach the callback there; a
// file that cannot open reports the off line and no records; with the database off nothing runs.
TEST(AppCoreStartUp, DatabaseLoadsOnALoaderThread) {
  struct Case {
    const char *name;
    const char *settings;
    bool folderInTheWay;
    std::optional<bool> opened;  // nullopt: the callback never runs
  };
  // "cannot open" reuses the blocking folder; "off" has no settings, so the database stays off.
  const Case cases[] = {{"on", kDatabaseOn, false, true},
                        {"cannot open", kDatabaseOn, true, false},
                        {"off", "", false, std::nullopt}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CoreRig rig(c.settings);
    if (c.folderInTheWay) std::filesystem::create_directory(rig.paths.databasePath());
    // Only the "on" case stores a record beforehand. The seeding handle is destroyed at the end of
    // this block, before the loader opens the file.
    if (c.opened == std::optional<bool>(true)) {
      players::PlayersDatabase seed(rig.paths.databasePath());
      ASSERT_TRUE(seed.open());
      ASSERT_TRUE(seed.storePlayerRecord("Anna", "g1", "10.0.0.1", "srv:2302", "2026-12-12T20:15"));
    }
    rig.core->createDatabaseFile();
    // The promise carries the callback's outcome across threads, and it can be fulfilled only
    // once.
    std::promise<std::pair<bool, std::size_t>> outcome;
    std::thread::id loader;
    rig.core->loadDatabaseInBackground([&](bool opened, std::vector<players::PlayerRecord> records) {
      loader = std::this_thread::get_id();
      outcome.set_value({opened, records.size()});
    });
    std::future<std::pair<bool, std::size_t>> result = outcome.get_future();
    // A zero wait only checks that the callback has not run yet. Shutdown must then end cleanly
    // even though no loader ran.
    if (!c.opened) {
      EXPECT_EQ(result.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
      EXPECT_TRUE(rig.core->shutdown(kWorkerJoinBound, nullptr));
      continue;
    }
    // Blocks until the loader thread has run the callback.
    const auto [opened, count] = result.get();
    EXPECT_NE(loader, std::this_thread::get_id());
    EXPECT_EQ(opened, *c.opened);
    EXPECT_EQ(rig.core->database(), nullptr) << "not before the GUI thread takes the outcome";
    // Hands the outcome over the way the GUI thread does. Only after this call is database() set,
    // or the off line checked.
    rig.core->databaseLoaded(opened);
    if (opened) {
      EXPECT_EQ(count, 1u);
      ASSERT_NE(rig.core->database(), nullptr);
      EXPECT_EQ(rig.core->database()->records().size(), 1u);
    } else {
      EXPECT_EQ(count, 0u);
      EXPECT_EQ(rig.core->database(), nullptr);
      EXPECT_EQ(rig.events.events(), (std::vector<std::string>{std::string("log:") + kDatabaseOffLine}));
    }
    EXPECT_TRUE(rig.core->shutdown(kWorkerJoinBound, nullptr));
  }
}

// The first load names port 2310, where this test starts no server. The connection succeeds only
// if the session uses the entry from the second load, which names the live server's port.
TEST(AppCoreStartUp, SavedServersReachTheSessionAsACopy) {
  CoreRig rig;
  std::ofstream(rig.paths.favsPath()) << "Test\r\n127.0.0.1\r\n2310\r\npw\r\n";
  rig.core->loadSavedServers();
  ASSERT_EQ(rig.core->savedServers().servers().size(), 1u);
  rcon_server::RconServerOptions options;
  options.password = "pw";
  rcon_server::RconServer server(options);
  ASSERT_TRUE(server.start());
  std::ofstream(rig.paths.favsPath()) << "Test\r\n127.0.0.1\r\n" << server.port() << "\r\npw\r\n";
  rig.core->loadSavedServers();
  // "/c" followed by the saved server's description picks that entry.
  const std::vector<std::string> args{"/c", "Test"};
  rig.core->session().connectFromCommandLine(args);
  EXPECT_TRUE(rig.core->session().connected());
  EXPECT_EQ(rig.core->session().serverDescription(), "Test");
}

TEST(AppCoreQuit, QuitAtRandomWhileTheServerStreamsEndsQuicklyAndSendsNothingAfter) {
  // A fixed seed makes the 50 rounds and their delays of 0 to 150 ms repeat on every run.
  std::mt19937 random(20240501);
  std::uniform_int_distribution<int> delayMs(0, 150);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    rcon_server::RconServer server;
    ASSERT_TRUE(server.start());
    // Even rounds turn the database on. Odd rounds use the auto-refresh settings instead and leave
    // the database off.
    CoreRig rig(round % 2 == 0 ? kDatabaseOn : "[General]\r\nAutoRefreshEnable=1\r\nAutoRefreshTime=0\r\n");
    rig.core->createDatabaseFile();
    rig.core->openDatabase();
    SendCounter counter;
    // The factory is set before connecting, so the connection's transport is counted.
    rig.core->session().setTransportFactory(countingFactory(counter));
    rig.core->session().setCurrentServer({"127.0.0.1", server.port(), "secret"});
    rig.core->session().connectServer(session::ConnectOrigin::QuickConnect);
    ASSERT_TRUE(rig.core->session().connected());
    rig.core->startNetworkThread();
    // Declared after the rig, so it keeps streaming through shutdown and stops at the end of the
    // round.
    Streamer streamer(server);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));

    bool answered = false;
    const auto start = std::chrono::steady_clock::now();
    // The callback must have run by the time shutdown returns, and shutdown must report a clean
    // end.
    EXPECT_TRUE(rig.core->shutdown(kWorkerJoinBound, [&] { answered = true; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(rig.core->session().connected());
    // database() is only checked when present, since it is null in rounds where the database is
    // off.
    if (players::PlayersDatabase *database = rig.core->database()) {
      EXPECT_FALSE(database->isOpen());
    }

    // The socket is closed and no other is opened; nothing more goes out.
    EXPECT_EQ(counter.open, 0);
    // Exactly one transport is ever opened: the connection made above. Shutdown must not
    // reconnect.
    EXPECT_EQ(counter.opened, 1);
    // A send count that stays unchanged for 30 ms after shutdown shows nothing is still writing.
    const int atClose = counter.sends;
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(counter.sends, atClose);
  }
}

// Holds every line offered to the triggers until released.
class BlockingHooks final : public session::MessageHooks {
public:
  void writeSpyLog(std::string_view, session::LineKind) override {}
  void offerToTriggers(std::string_view, session::LineKind) override {
    std::unique_lock lock(m_mutex);
    m_entered = true;
    m_changed.notify_all();
    // The predicate guards against spurious wakeups and keeps the hook blocked until release.
    m_changed.wait(lock, [this] { return m_released; });
  }
  // Returns false if no line reaches the hook within 5 s.
  bool waitEntered() {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, 5s, [this] { return m_entered; });
  }
  void release() {
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_entered = false;
  bool m_released = false;
};

TEST(AppCoreQuit, BlockedWorkerMeetsTheBoundAndKeepsDatabaseAndSocket) {
  rcon_server::RconServer server;
  ASSERT_TRUE(server.start());
  // Outlives the rig, whose end joins the thread that is still inside it.
  BlockingHooks hooks;
  CoreRig rig(kDatabaseOn);
  rig.core->createDatabaseFile();
  ASSERT_TRUE(rig.core->openDatabase());
  rig.core->session().setMessageHooks(&hooks);
  rig.core->session().setCurrentServer({"127.0.0.1", server.port(), "secret"});
  rig.core->session().connectServer(session::ConnectOrigin::QuickConnect);
  rig.core->startNetworkThread();
  server.sendMessage("(Global) Peter: hold on");
  // Quitting starts only once the network thread is parked inside the hook.
  ASSERT_TRUE(hooks.waitEntered());

  const auto start = std::chrono::steady_clock::now();
  // false means the worker did not end within the bound. Shutdown waits out the whole 300 ms but
  // no longer than a second.
  EXPECT_FALSE(rig.core->shutdown(300ms, nullptr));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, 300ms);
  EXPECT_LT(elapsed, 1s);
  // Left to the process end: the busy thread may still use them.
  EXPECT_TRUE(rig.core->database()->isOpen());
  EXPECT_TRUE(rig.core->session().connected());
  // Lets the parked thread return, so the join at the rig's end can finish.
  hooks.release();
}

// A trigger that logs in to a server which never answers, as a script's Connect would.
class ConnectingHooks final : public session::MessageHooks {
public:
  ConnectingHooks(session::Session &session, std::uint16_t silentPort) : m_session(session), m_port(silentPort) {}
  void writeSpyLog(std::string_view, session::LineKind) override {}
  // The promise is fulfilled before connecting, so the test knows the network thread has reached
  // the hook before it enters the login wait.
  void offerToTriggers(std::string_view, session::LineKind) override {
    m_entered.set_value();
    m_session.setCurrentServer({"127.0.0.1", m_port, "secret"});
    m_session.connectServer(session::ConnectOrigin::ScriptOrReconnect);
  }
  std::promise<void> m_entered;

private:
  session::Session &m_session;
  std::uint16_t m_port;
};

TEST(AppCoreQuit, QuitEndsALoginWaitOnTheNetworkThread) {
  rcon_server::RconServer server;
  rcon_server::RconServer silent;
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(silent.start());
  // The silent server never answers, so the login started from the hook waits out its full time
  // unless quitting ends it.
  silent.setFaults({.silent = true});
  CoreRig rig;
  ConnectingHooks hooks(rig.core->session(), silent.port());
  rig.core->session().setMessageHooks(&hooks);
  rig.core->session().setCurrentServer({"127.0.0.1", server.port(), "secret"});
  rig.core->session().connectServer(session::ConnectOrigin::QuickConnect);
  rig.core->startNetworkThread();
  server.sendMessage("(Global) Peter: reconnect please");
  ASSERT_EQ(hooks.m_entered.get_future().wait_for(5s), std::future_status::ready);
  std::this_thread::sleep_for(100ms);  // inside the 3 s login wait

  const auto start = std::chrono::steady_clock::now();
  // The worker is joined within the bound, well before the login wait would have ended.
  EXPECT_TRUE(rig.core->shutdown(kWorkerJoinBound, nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(StoppableClock, StopWakesASleepingThreadAndLaterSleeps) {
  session::SystemClock base;
  StoppableClock clock(base);
  // The sleeper asks for a full minute, so returning quickly can only come from the stop.
  auto sleeper = std::async(std::launch::async, [&] { clock.sleepMs(60'000); });
  // Gives the sleeper time to be inside its sleep when the stop arrives.
  std::this_thread::sleep_for(20ms);
  const auto start = std::chrono::steady_clock::now();
  clock.requestStop();
  EXPECT_EQ(sleeper.wait_for(2s), std::future_status::ready);
  // A sleep that starts after the stop must return at once; both sleeps together must fit in under
  // a second from the stop.
  clock.sleepMs(60'000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}


// Runs of the thread-start hook, by thread.
struct ThreadStarts {
  // Process-wide record of hook runs. record takes no arguments, so it reaches this state through
  // instance().
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::thread::id> threads;

  // Function-local static: built on first use, with thread-safe initialisation.
  static ThreadStarts &instance() {
    static ThreadStarts starts;
    return starts;
  }
  // Appends the running thread's id under the lock and wakes any waiter.
  static void record() {
    ThreadStarts &s = instance();
    std::lock_guard lock(s.mutex);
    s.threads.push_back(std::this_thread::get_id());
    s.changed.notify_all();
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return threads.size();
  }
  // True once `count` runs, none of them on the calling thread, came after the first `before`.
  bool waitFor(std::size_t before, std::size_t count) {
    std::unique_lock lock(mutex);
    // Waits up to 10 s. More runs than requested also pass. For example, with before 2 and count
    // 3, it waits for at least 5 entries and scans from index 2 to the end.
    if (!changed.wait_for(lock, 10s, [&] { return threads.size() >= before + count; })) return false;
    return std::find(threads.begin() + static_cast<std::ptrdiff_t>(before), threads.end(),
                     std::this_thread::get_id()) == threads.end();
  }
};

// A 16-bit mono WAV of a short tone.
std::string toneWav() {
  // Appends the lowest bytes of value first, giving little-endian fields.
  const auto le = [](std::string &out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  std::string samples;
  // 2205 samples at 22050 Hz last 0.1 s. Fifty samples at +8000 and fifty at -8000 form a square
  // wave with a period of 100 samples. The negative value is stored as its 16-bit two's
  // complement.
  for (int i = 0; i < 2205; ++i) le(samples, static_cast<std::uint16_t>(i % 100 < 50 ? 8000 : -8000), 2);
  std::string wav = "RIFF";
  // The RIFF size is the 36 bytes after this field (the WAVE tag, 24 bytes of fmt chunk, 8 bytes
  // of data header) plus the samples.
  le(wav, static_cast<std::uint32_t>(36 + samples.size()), 4);
  wav += "WAVEfmt ";
  // fmt chunk: size 16, PCM format 1, one channel, 22050 Hz, 44100 bytes per second (22050 × 2),
  // block align 2, 16 bits.
  for (const auto &[value, bytes] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {22050u, 4}, {44100u, 4}, {2u, 2}, {16u, 2}})
    le(wav, value, bytes);
  wav += "data";
  le(wav, static_cast<std::uint32_t>(samples.size()), 4);
  return wav + samples;
}

// The crash report's alternate signal stack reaches a thread only through this hook.
TEST(ThreadStart, EveryThreadTheProgramStartsRunsTheHookFirst) {
  ASSERT_TRUE(net::initHttp());
  TempDir dir;
  // The hook stays installed for every case and is cleared at the end, so later tests do not
  // record into it.
  platform::setThreadStartHook(&ThreadStarts::record);
  ThreadStarts &starts = ThreadStarts::instance();
  // Nothing listens there: checks and calls fail at once.
  ::setenv(net::kUpdateUrlVariable, "https://127.0.0.1:1/update/x86/updatescript.ini", 1);
  struct Case {
    const char *name;
    std::size_t threads;
    std::function<void()> run;
  };
  // threads is the number of new hook runs each case must produce, none of them on the test
  // thread.
  const Case cases[] = {
      {"network thread and the quit's update-check joiner", 3,
       [] {
         // The case expects three hook runs.
         CoreRig rig("[General]\r\nCheckForUpdates=1\r\n");
         rig.core->startUpdateCheck(nullptr);
         rig.core->startNetworkThread();
         EXPECT_TRUE(rig.core->shutdown(kWorkerJoinBound, nullptr));
       }},
      {"update checker", 1, [] { net::UpdateChecker checker(nullptr); }},
      {"trigger-call worker", 1, [] { spy::TriggerCaller caller({}); }},
      {"reaper of a script's program", 1,
       [] {
         script::ProcessRequest request;
         request.file = "/bin/true";
         // A positive return is the started program's process id.
         EXPECT_GT(script::startProcess(request), 0);
       }},
      {"reaper of the link opener's browser", 1,
       [&dir] {
         // A stub xdg-open placed first on PATH stands in for the system's link opener; PATH is
         // restored afterwards.
         const std::string opener = dir.file("xdg-open");
         std::ofstream(opener) << "#!/bin/sh\nexit 0\n";
         // owner_all makes the stub executable.
         std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
         // getenv can return null, so an unset PATH is treated as empty.
         const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
         ::setenv("PATH", (dir.path() + ":" + path).c_str(), 1);
         EXPECT_TRUE(platform::openLink("https://korvane.org/"));
         ::setenv("PATH", path.c_str(), 1);
       }},
      {"audio callback", 1,
       [&dir, &starts] {
         ::setenv("SDL_AUDIODRIVER", "disk", 1);
         ::setenv("SDL_DISKAUDIOFILE", dir.file("audio.raw").c_str(), 1);
         ASSERT_TRUE(spy::initSound());
         std::ofstream(dir.file("tone.wav"), std::ios::binary) << toneWav();
         // Counted here because the audio thread must be seen while the device is still open,
         // inside the block below.
         const std::size_t before = starts.count();
         {
           spy::SoundBank sounds;
           const int tone = sounds.load(dir.file("tone.wav"));
           ASSERT_GT(tone, 0);
           sounds.play(tone);
           // The device plays while it is open.
           EXPECT_TRUE(starts.waitFor(before, 1));
         }
         spy::shutdownSound();
       }},
  };
  // Each case takes its count just before it runs. Its new hook runs are then awaited after it
  // returns, so threads that ended during the run still count.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = starts.count();
    c.run();
    EXPECT_TRUE(starts.waitFor(before, c.threads));
  }
  ::unsetenv(net::kUpdateUrlVariable);
  platform::setThreadStartHook(nullptr);
}

} // namespace
} // namespace korvane::app
