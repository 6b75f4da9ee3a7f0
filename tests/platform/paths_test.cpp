/*
 * Checks where settings folders come from. appDataFolder prefers APPDATA, then XDG_CONFIG_HOME,
 * then HOME with .config appended, and adds a trailing '/' only when it is missing. programFolder
 * must end in '/' and name the folder that holds the test binary.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace korvane::platform;

namespace {

// Restores an environment variable when the test ends.
struct EnvGuard {
  std::string name, old;
  bool had;
  // had records whether the variable existed at all, so an unset variable is unset again rather
  // than restored as an empty value.
  explicit EnvGuard(const char *n) : name(n), had(std::getenv(n) != nullptr) {
    if (had) old = std::getenv(n);
  }
  ~EnvGuard() { had ? setenv(name.c_str(), old.c_str(), 1) : unsetenv(name.c_str()); }
};

} // namespace

TEST(Paths, AppDataFollowsTheEnvironmentInOrder) {
  EnvGuard a("APPDATA"), x("XDG_CONFIG_HOME"), h("HOME");
  setenv("APPDATA", "/tmp/app", 1);
  setenv("XDG_CONFIG_HOME", "/tmp/xdg/", 1);
  setenv("HOME", "/tmp/home", 1);
  EXPECT_EQ(appDataFolder(), "/tmp/app/");
  unsetenv("APPDATA");
  EXPECT_EQ(appDataFolder(), "/tmp/xdg/");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(appDataFolder(), "/tmp/home/.config/");
}

TEST(Paths, ProgramFolderHoldsTheTestBinary) {
  std::string dir = programFolder();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_NE(dir.find("tests/bin/"), std::string::npos);
}
