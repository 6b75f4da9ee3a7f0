// The dispatch table: keys, wildcards, replacement and the order of observers and handlers.
#include "layer/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane::ui {
namespace {

// Log shared by every handler and observer in this file, in the order they ran; each entry is the
// caller's tag, a space and describe() of the event, so one string comparison checks both who ran
// and with which event.
std::vector<std::string> g_calls;

void record(const char *who, const UiEvent &e) { g_calls.push_back(std::string(who) + " " + describe(e)); }
void exact(const UiEvent &e) { record("exact", e); }
void anyNumber(const UiEvent &e) { record("any-number", e); }
void anyWindow(const UiEvent &e) { record("any-window", e); }
void anything(const UiEvent &e) { record("anything", e); }
void replacement(const UiEvent &e) { record("replacement", e); }
void closer(const UiEvent &e) { record("close", e); }

class DispatchTest : public ::testing::Test {
protected:
  // Rows and the log are cleared before each test, so rows left by an earlier test cannot answer
  // this test's events.
  void SetUp() override {
    clearDispatchRows();
    g_calls.clear();
  }
  // Clearing again afterwards keeps rows that point at this file's functions from staying
  // registered for tests in other files.
  void TearDown() override { clearDispatchRows(); }
};

TEST_F(DispatchTest, ExactRowsWinOverWildcardsInOrder) {
  // Four rows share the kind Menu and differ in how much of the key is a wildcard; the cases below
  // show the precedence: exact, then any number in the same window, then any window with the same
  // number, then both wildcards.
  const DispatchRow rows[] = {
      {EventKind::Menu, 0, 13, exact},
      {EventKind::Menu, 0, kAnyNumber, anyNumber},
      {EventKind::Menu, kAnyWindow, 34, anyWindow},
      {EventKind::Menu, kAnyWindow, kAnyNumber, anything},
  };
  registerDispatchRows(rows);
  struct Case {
    UiEvent event;
    const char *handler;
  } cases[] = {
      {{EventKind::Menu, 0, 13, 0}, "exact"},
      {{EventKind::Menu, 0, 34, 0}, "any-number"},
      {{EventKind::Menu, 3, 34, 0}, "any-window"},
      {{EventKind::Menu, 3, 35, 0}, "anything"},
  };
  // Case 2 traces the order: window 0 and number 34 match both the any-number row and the
  // any-window row, and the any-number row wins.
  for (const Case &c : cases) {
    SCOPED_TRACE(describe(c.event));
    // The log is cleared per case so the size check counts only this dispatch.
    g_calls.clear();
    EXPECT_TRUE(dispatch(c.event));
    // Exactly one entry: once a row answers, the more general rows that also match do not run.
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], std::string(c.handler) + " " + describe(c.event));
  }
}

TEST_F(DispatchTest, UnknownKeyAndKindNoneReturnFalse) {
  const DispatchRow rows[] = {{EventKind::Control, 0, 106, exact}};
  registerDispatchRows(rows);
  // Each false case changes one part of the registered key (number, kind, window), and the last
  // uses kind None.
  EXPECT_FALSE(dispatch({EventKind::Control, 0, 105, kLeftClick}));
  EXPECT_FALSE(dispatch({EventKind::Menu, 0, 106, 0})); // same numbers, other kind
  EXPECT_FALSE(dispatch({EventKind::Control, 1, 106, kLeftClick}));
  EXPECT_FALSE(dispatch({EventKind::None, 0, 106, 0}));
  // A dispatch that returns false calls no handler.
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(DispatchTest, LaterRowReplacesTheSameKey) {
  const DispatchRow first[] = {{EventKind::Control, 0, 97, exact}};
  const DispatchRow second[] = {{EventKind::Control, 0, 97, replacement}};
  registerDispatchRows(first);
  // The second registration has the same kind, window and number, so it replaces the first row
  // rather than adding one.
  registerDispatchRows(second);
  EXPECT_TRUE(dispatch({EventKind::Control, 0, 97, kLeftClick}));
  ASSERT_EQ(g_calls.size(), 1u);
  // Eleven characters is the length of the tag "replacement".
  EXPECT_EQ(g_calls[0].substr(0, 11), "replacement");
}

TEST_F(DispatchTest, ObserversRunAroundHandlersAndBeforeClose) {
  const DispatchRow rows[] = {{EventKind::Control, 0, 106, exact}, {EventKind::Close, 0, 0, closer}};
  registerDispatchRows(rows);
  addDispatchObserver(DispatchPhase::Before, [](const UiEvent &e) { record("before", e); });
  addDispatchObserver(DispatchPhase::After, [](const UiEvent &e) { record("after", e); });

  // Expected order: Before, handler, After for an ordinary event; for Close, both observers run
  // before the close handler.
  dispatch({EventKind::Control, 0, 106, kLeftClick});
  dispatch({EventKind::Close, 0, 0, 0});
  // The return value is not checked here; Size has no row, yet both observers still log it.
  dispatch({EventKind::Size, 0, 0, 0}); // no row: observers still see it
  const std::vector<std::string> expected = {
      "before control window 0 number 106 subkind 0", "exact control window 0 number 106 subkind 0",
      "after control window 0 number 106 subkind 0",  "before close window 0 number 0 subkind 0",
      "after close window 0 number 0 subkind 0",      "close close window 0 number 0 subkind 0",
      "before size window 0 number 0 subkind 0",      "after size window 0 number 0 subkind 0",
  };
  EXPECT_EQ(g_calls, expected);
}

} // namespace
} // namespace korvane::ui
