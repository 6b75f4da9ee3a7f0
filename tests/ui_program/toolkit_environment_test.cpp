// GL stays off in the running program unless the user's environment asks for it, and the program
// leaves its environment as it found it for the programs it starts; its checked box draws without
// the SVG library.
#include "program_test_support.h"

#include "program/toolkit_environment.h"

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace korvane::ui::testing {
namespace {

// This process's GDK_GL for the life of one test, restored at its end.
class GdkGlVariable {
public:
  GdkGlVariable() {
    if (const char *value = std::getenv(kGdkGlVariable)) m_saved = value;
  }
  ~GdkGlVariable() { set(m_saved); }
  static void set(const std::optional<std::string> &value) {
    if (value) ::setenv(kGdkGlVariable, value->c_str(), 1);
    else ::unsetenv(kGdkGlVariable);
  }
  static std::optional<std::string> get() {
    const char *value = std::getenv(kGdkGlVariable);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

private:
  std::optional<std::string> m_saved;
};

TEST(ToolkitEnvironment, GlIsOffWhileTheToolkitStartsUnlessTheUserSetIt) {
  struct Case {
    const char *name;
    std::optional<std::string> users;
    std::optional<std::string> whileStarting;
  };
  const Case cases[] = {{"not set", std::nullopt, "disable"},
                        {"set by the user", "always", "always"},
                        {"set empty by the user", "", ""}};
  GdkGlVariable saved;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GdkGlVariable::set(c.users);
    {
      ToolkitWithoutGl starting;
      EXPECT_EQ(GdkGlVariable::get(), c.whileStarting);
    }
    EXPECT_EQ(GdkGlVariable::get(), c.users) << "programs started later get the user's environment";
  }
}

// The program as the user starts it, without GDK_GL, its window shown with the checked "Autoscroll"
// box: no GL library or driver and no SVG library in its memory.
TEST(ToolkitEnvironment, TheRunningProgramLoadsNoGlOrSvgLibrary) {
  GdkGlVariable saved;
  GdkGlVariable::set(std::nullopt);
  ProgramRig rig;
  rig.addEngine();
  rig.writeProgramFile("settings.ini", "[General]\r\nAdminName=Tester\r\nCheckForUpdates=0\r\n");
  writeScriptSettings(rig, "start.bs", "");
  // The start script runs once the display is open and the window built.
  rig.writeProgramFile("start.bs", markScript("started.txt"));
  ProgramProcess process(rig);
  ASSERT_TRUE(process.started());
  ASSERT_TRUE(waitForFile(rig.program.file("started.txt")));
  const std::string maps = readFile("/proc/" + std::to_string(process.pid()) + "/maps");
  ASSERT_NE(maps.find("libgtk-3"), std::string::npos) << "the maps of the running program";
  for (const char *library : {"libGL.so", "libGLX", "libEGL", "_dri.so", "libLLVM", "librsvg"}) {
    EXPECT_EQ(maps.find(library), std::string::npos) << library;
  }
  process.signal(SIGTERM);
  const std::optional<int> status = process.waitForEnd();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

} // namespace
} // namespace korvane::ui::testing
