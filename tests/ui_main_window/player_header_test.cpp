// Where the player list's header draws a column title.
#include "main_window/player_header.h"

#include <gtest/gtest.h>

namespace korvane::ui {
namespace {

TEST(PlayerHeader, PressedTitleMovesTwoRightAndOneDown) {
  const wxRect button(100, 0, 80, 24);
  // Right and bottom edges one pixel in; pressed also the left edge two and the top one.
  EXPECT_EQ(playerHeaderTitleRect(button, false), wxRect(100, 0, 79, 23));
  EXPECT_EQ(playerHeaderTitleRect(button, true), wxRect(102, 1, 77, 22));
  // A button too narrow for its title leaves no room (the title is then not drawn).
  EXPECT_LE(playerHeaderTitleRect(wxRect(0, 0, 3, 24), true).width, 0);
}

} // namespace
} // namespace korvane::ui
