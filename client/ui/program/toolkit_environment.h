// The environment GTK starts in.
#pragma once

namespace korvane::ui {

// The variable GDK reads once, when the toolkit starts, to decide whether it may use GL.
inline constexpr char kGdkGlVariable[] = "GDK_GL";

// GTK 3 opens GL when it opens the display, which loads the GL driver (tens of MB resident and
// time at start-up), though the program draws only with cairo. While this lives, GDK_GL is
// "disable" unless the environment already set it (a user's own setting wins); afterwards the
// variable is as it was, so that programs started later get the user's environment. Made before
// any thread exists (setting a variable may move the environment), ended once the toolkit started.
class ToolkitWithoutGl {
public:
  ToolkitWithoutGl();
  ~ToolkitWithoutGl();
  ToolkitWithoutGl(const ToolkitWithoutGl &) = delete;
  ToolkitWithoutGl &operator=(const ToolkitWithoutGl &) = delete;

private:
  bool m_set = false;
};

} // namespace korvane::ui
