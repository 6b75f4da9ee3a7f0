// Port fields, Quick Connect's checks and the Server Manager's Save rules.
#include "dialogs_logic/server_forms.h"

#include <gtest/gtest.h>

namespace korvane::dialogs_logic {
namespace {

// Only ASCII digits with a value from 1 to 65535 are accepted, and leading zeros are allowed
// ("00080" gives 80). An empty string, a sign, blanks, trailing text, and a 20-digit value too
// large for any integer all give nullopt.
TEST(ServerForms, PortIsOneTo65535InDigitsOnly) {
  struct Case {
    const char *text;
    std::optional<int> port;
  };
  const Case cases[] = {{"2302", 2302}, {"1", 1},      {"65535", 65535}, {"00080", 80},
                        {"", {}},       {"0", {}},     {"65536", {}},    {"70000", {}},
                        {"-1", {}},     {" 2302", {}}, {"2302x", {}},    {"99999999999999999999", {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parsePort(c.text), c.port);
  }
}

// The result names the first field that fails, or is nullopt when all are usable. An empty
// password is accepted here, unlike in the Server Manager's Save.
TEST(ServerForms, QuickConnectNamesTheFieldThatCannotBeUsed) {
  EXPECT_EQ(quickConnectProblem("h", "2302", "pw"), std::nullopt);
  EXPECT_EQ(quickConnectProblem("h", "2302", ""), std::nullopt);
  EXPECT_EQ(quickConnectProblem("", "2302", "pw"), "Please enter a host name!");
  EXPECT_EQ(quickConnectProblem("h\r\n", "2302", "pw"), "The host name must not contain a line break!");
  EXPECT_EQ(quickConnectProblem("h", "0", "pw"), "Please enter a port between 1 and 65535!");
  EXPECT_EQ(quickConnectProblem("h", "2302", "p\nw"), "The password must not contain a line break!");
}

// Fields are compared as text, so port "01" differs from "1". A description that matches no saved
// server exactly counts as new, so "main" differs from "Main". Typing another existing server's
// description with no other change leaves Save disabled.
TEST(ServerForms, SaveIsEnabledByAChangedFieldOrANewDescription) {
  const std::vector<config::SavedServer> servers = {{"Main", "h1", 1, "p1"}, {"Test", "h2", 2, "p2"}};
  const config::SavedServerFields remembered{"Main", "h1", "1", "p1"};
  struct Case {
    const char *label;
    config::SavedServerFields fields;
    bool enabled;
  };
  const Case cases[] = {
      {"unchanged", {"Main", "h1", "1", "p1"}, false},
      {"host", {"Main", "other", "1", "p1"}, true},
      {"port text", {"Main", "h1", "01", "p1"}, true},
      {"password", {"Main", "h1", "1", "x"}, true},
      {"description of another server", {"Test", "h1", "1", "p1"}, false},
      {"new description", {"Renamed", "h1", "1", "p1"}, true},
      {"description differing in case", {"main", "h1", "1", "p1"}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(saveEnabled(c.fields, remembered, servers), c.enabled);
  }
}

// All four fields empty names the description, so empty fields are checked first and the first
// empty one wins. The port range is checked only for digits that parse.
TEST(ServerForms, SaveChecksEmptyFieldsInOrderThenLineBreaksThenThePort) {
  struct Case {
    config::SavedServerFields fields;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {{"d", "h", "1", "p"}, std::nullopt},
      {{"", "", "", ""}, "Please enter a description!"},
      {{"d", "", "", ""}, "Please enter a host name!"},
      {{"d", "h", "", ""}, "Please enter a port!"},
      {{"d", "h", "1", ""}, "Please enter a password!"},
      {{"d\n", "h", "1", "p"}, "The description must not contain a line break!"},
      {{"d", "h\r", "1", "p"}, "The host name must not contain a line break!"},
      {{"d", "h", "0", "p"}, "Please enter a port between 1 and 65535!"},
      {{"d", "h", "70000", "p"}, "Please enter a port between 1 and 65535!"},
      {{"d", "h", "1", "p\r\n"}, "The password must not contain a line break!"},
  };
  for (const Case &c : cases) {
    // PrintToString escapes CR and LF, so the failing fields stay readable in the trace.
    SCOPED_TRACE(::testing::PrintToString(c.fields.description + "|" + c.fields.host + "|" + c.fields.port + "|" +
                                          c.fields.password));
    EXPECT_EQ(serverFieldsProblem(c.fields), c.problem);
  }
}

} // namespace
} // namespace korvane::dialogs_logic
