// The Settings window's values: shown, saved, refused and shown again; the trigger editor's rows.
#include "dialogs_logic/settings_form.h"

#include <gtest/gtest.h>

namespace korvane::dialogs_logic {
namespace {

// The shown values are clamped: refresh time to 2–60 and reconnect delay to 2–10 (0 gives 2, 99
// gives 60, 11 gives 10). Module indexes outside 0–1 show as -1. The grid box is ticked only for
// kGridLinesFlag, so a stored 1 shows unticked. windowValues returns these shown values, with the
// grid as 1 or 0.
TEST(SettingsForm, StoredValuesAreShownWithinTheControlsRanges) {
  struct Case {
    const char *label;
    int32_t autoRefreshTime, reConnectDelay, networkModule, enableGrid;
    int32_t shownTime, shownDelay, index;
    bool grid;
  };
  const Case cases[] = {
      {"in range", 10, 5, 1, config::kGridLinesFlag, 10, 5, 1, true},
      {"below", 0, 0, 0, 0, 2, 2, 0, false},
      {"above", 99, 11, 5, 1, 60, 10, -1, false},
      {"negative module", 60, 2, -1, 0, 60, 2, -1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    config::Settings s;
    s.autoRefreshTime = c.autoRefreshTime;
    s.reConnectDelay = c.reConnectDelay;
    s.networkModule = c.networkModule;
    s.enableGrid = c.enableGrid;
    // Empty spy settings are enough here, because only values from Settings are checked.
    const SettingsForm f = settingsForm(s, {});
    EXPECT_EQ(f.autoRefreshTime, c.shownTime);
    EXPECT_EQ(f.reConnectDelay, c.shownDelay);
    EXPECT_EQ(f.networkModuleIndex, c.index);
    EXPECT_EQ(f.enableGrid, c.grid);
    const config::SettingsWindowValues v = windowValues(f);
    EXPECT_EQ(v.autoRefreshTime, c.shownTime);
    EXPECT_EQ(v.reConnectDelay, c.shownDelay);
    EXPECT_EQ(v.networkModule, c.index);
    EXPECT_EQ(v.enableGrid, c.grid ? 1 : 0);
  }
}

// Form values go through windowValues and applySavedValues into Settings and SpySettings, and a
// form rebuilt from them must show the same edits. A ticked grid is stored as kGridLinesFlag.
TEST(SettingsForm, SavedValuesAreWhatAReopenedWindowShows) {
  config::Settings s;
  config::SpySettings spy;
  // A stored kTriggerTypeChat shows in the form as the type text "Chat".
  spy.triggers = {{config::kTriggerTypeChat, "old", "", "", ""}};
  SettingsForm f = settingsForm(s, spy);
  f.adminName = "Boss";
  f.enableGrid = true;
  f.networkModuleIndex = 1;
  f.splitterVertical = false;
  f.logEnable = true;
  f.fileMask = "<Date>.log";
  f.triggers.push_back({"Log", "new", "http://x/", "s.wav", "t.bs"});
  applySavedValues(windowValues(f), s, spy);
  EXPECT_EQ(s.adminName, "Boss");
  EXPECT_EQ(s.enableGrid, config::kGridLinesFlag);
  EXPECT_EQ(s.networkModule, 1);
  EXPECT_EQ(s.splitterVertical, 0);
  EXPECT_EQ(spy.logEnabled, 1);
  const SettingsForm again = settingsForm(s, spy);
  EXPECT_EQ(again.adminName, "Boss");
  EXPECT_TRUE(again.enableGrid);
  EXPECT_FALSE(again.splitterVertical);
  EXPECT_EQ(again.fileMask, "<Date>.log");
  ASSERT_EQ(again.triggers.size(), 2u);
  EXPECT_EQ(again.triggers[0].type, "Chat");
  EXPECT_EQ(again.triggers[1].pattern, "new");
  EXPECT_EQ(again.triggers[1].script, "t.bs");
}

// The admin name may hold quotes but not line breaks, and spy fields refuse both. Messages use the
// window's field labels, and trigger rows are numbered from 1.
TEST(SettingsForm, ValuesTheFilesCannotHoldAreNamed) {
  struct Case {
    const char *label;
    void (*change)(SettingsForm &);
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"fine", [](SettingsForm &f) { f.adminName = "say \"hi\""; }, std::nullopt},
      {"admin name line break", [](SettingsForm &f) { f.adminName = "a\r\nb"; },
       "The field \"Administrator Name\" must not contain a line break!"},
      {"quote in file pattern", [](SettingsForm &f) { f.fileMask = "a\"b"; },
       "The field \"File Pattern\" must not contain a double quote!"},
      {"line break in path", [](SettingsForm &f) { f.logPath = "a\nb"; },
       "The field \"Path\" must not contain a line break!"},
      {"quote in a trigger row",
       [](SettingsForm &f) {
         f.triggers = {{"Log", "p", "", "", "x\"y"}};
       },
       "The field \"Trigger 1: Run Script\" must not contain a double quote!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // A default form has no problem, so each case's single change decides the result.
    SettingsForm f;
    c.change(f);
    EXPECT_EQ(settingsFormProblem(f), c.problem);
  }
}

TEST(TriggerEditor, RowsHaveFiveColumnsWithoutLineBreaks) {
  // CR and LF are removed from every text field rather than refused, and type index 1 becomes
  // "Chat".
  const TriggerRowResult r = triggerRowFromEditor({1, "a\r\nb", "http://x/\n", "s\r.wav", "t\n.bs"});
  ASSERT_TRUE(r.row.has_value()) << r.problem;
  EXPECT_EQ(r.row->type, "Chat");
  EXPECT_EQ(r.row->pattern, "ab");
  EXPECT_EQ(r.row->call, "http://x/");
  EXPECT_EQ(r.row->sound, "s.wav");
  EXPECT_EQ(r.row->script, "t.bs");

  // The type text maps to an index case-sensitively: only "Chat" gives 1, while "chat" and unknown
  // text give 0.
  EXPECT_EQ(editorFields({"Chat", "p", "c", "s", "x"}).typeIndex, 1);
  EXPECT_EQ(editorFields({"chat", "p", "c", "s", "x"}).typeIndex, 0);
  EXPECT_EQ(editorFields({"Other", "p", "c", "s", "x"}).typeIndex, 0);
}

TEST(TriggerEditor, RefusedFieldsAreNamed) {
  struct Case {
    TriggerEditorFields fields;
    std::string problem;
  };
  const Case cases[] = {
      {{0, "(", "", "", ""},
       "The pattern is not a valid regular expression: missing closing parenthesis (at offset 1)"},
      {{0, "\r\n", "", "", ""}, "Please enter a pattern!"},
      {{0, "p", "file:///x", "", ""}, "The Call URL must begin with http:// or https://!"},
      {{0, "p", "ftp://x", "", ""}, "The Call URL must begin with http:// or https://!"},
      {{0, "p\"", "", "", ""}, "The field \"Pattern\" must not contain a double quote!"},
      {{0, "p", "", "a\"b", ""}, "The field \"Play Sound\" must not contain a double quote!"},
  };
  for (const Case &c : cases) {
    // The expected message serves as the trace label, since it differs for every case.
    SCOPED_TRACE(c.problem);
    const TriggerRowResult r = triggerRowFromEditor(c.fields);
    EXPECT_FALSE(r.row.has_value());
    EXPECT_EQ(r.problem, c.problem);
  }
  EXPECT_TRUE(triggerRowFromEditor({0, "p", "HTTPS://x/", "", ""}).row.has_value());
  EXPECT_TRUE(triggerRowFromEditor({0, "p", "", "", ""}).row.has_value());
}

} // namespace
} // namespace korvane::dialogs_logic
