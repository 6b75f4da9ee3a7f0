// The kit's text markup as menus, buttons and read-back code see it.
#include "kit/markup.h"

#include <gtest/gtest.h>

namespace korvane::kit {
namespace {

using session::Rgb;

// One kit string, what each of the three label functions makes of it, and the colour parseKitText
// reads from it.
struct Case {
  const char *name;
  const char *kit;
  const char *menu;    // menuLabel
  const char *control; // controlLabel
  const char *plain;   // plainKitText
  std::optional<Rgb> colour;
};

// A colour code's six hex digits give red, green and blue in that order, so CCCCCC gives 0xCC for
// each.
const Rgb kGrey{0xCC, 0xCC, 0xCC};
const Rgb kWhite{0xFF, 0xFF, 0xFF};

// Markup rules shown by the cases. "\c" plus exactly six hex digits, in any case and only at the
// very start, sets the colour and is removed; anything else stays literal with no colour.
// menuLabel turns every '$' into a tab and doubles '&'. controlLabel keeps '$' and doubles '&'.
// plainKitText keeps both. Only one trailing "\n" end code is removed, and UTF-8 bytes pass
// through unchanged.
const Case kCases[] = {
    {"menu item with shortcut", "\\cCCCCCCServer Manager...$Ctrl+F", "Server Manager...\tCtrl+F",
     "Server Manager...$Ctrl+F", "Server Manager...$Ctrl+F", kGrey},
    {"item with a real tab", "\\cCCCCCCRefresh\tF5", "Refresh\tF5", "Refresh\tF5", "Refresh\tF5", kGrey},
    {"white toolbar text", "\\cFFFFFFSupport Korvane with a Donation", "Support Korvane with a Donation",
     "Support Korvane with a Donation", "Support Korvane with a Donation", kWhite},
    {"start-up button with end code", "\\cCCCCCCMy Server\\n", "My Server", "My Server", "My Server", kGrey},
    {"lower-case hex", "\\cffffffNew Server (0)", "New Server (0)", "New Server (0)", "New Server (0)", kWhite},
    {"mixed-case hex", "\\c1e1E1fx", "x", "x", "x", Rgb{0x1E, 0x1E, 0x1F}},
    {"placeholder read back", "\\cCCCCCC<ServerDescription>", "<ServerDescription>", "<ServerDescription>",
     "<ServerDescription>", kGrey},
    {"bad hex is literal", "\\cCCCCGGText", "\\cCCCCGGText", "\\cCCCCGGText", "\\cCCCCGGText", std::nullopt},
    {"short code is literal", "\\cFFF", "\\cFFF", "\\cFFF", "\\cFFF", std::nullopt},
    {"code alone", "\\cCCCCCC", "", "", "", kGrey},
    {"code not at the start is literal", "Text \\cCCCCCC", "Text \\cCCCCCC", "Text \\cCCCCCC", "Text \\cCCCCCC",
     std::nullopt},
    {"ampersand escaped", "\\cCCCCCCSave & Quit$Ctrl+&", "Save && Quit\tCtrl+&", "Save && Quit$Ctrl+&&",
     "Save & Quit$Ctrl+&", kGrey},
    {"dollar without markup", "Cost $5", "Cost \t5", "Cost $5", "Cost $5", std::nullopt},
    {"end code only at the end", "a\\nb\\n", "a\\nb", "a\\nb", "a\\nb", std::nullopt},
    {"one end code removed", "x\\n\\n", "x\\n", "x\\n", "x\\n", std::nullopt},
    {"UTF-8 text", "\\cCCCCCCSchöne Grüße$Strg+Ä", "Schöne Grüße\tStrg+Ä", "Schöne Grüße$Strg+Ä",
     "Schöne Grüße$Strg+Ä", kGrey},
    {"UTF-8 right after the code", "\\cCCCCCC€uro", "€uro", "€uro", "€uro", kGrey},
    {"empty", "", "", "", "", std::nullopt},
};

TEST(Markup, MenuControlAndReadBackTexts) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(menuLabel(c.kit), c.menu);
    EXPECT_EQ(controlLabel(c.kit), c.control);
    EXPECT_EQ(plainKitText(c.kit), c.plain);
    // A colour is present only when a valid code starts the string; a code with no text after it
    // still gives a colour and empty text.
    EXPECT_EQ(parseKitText(c.kit).colour, c.colour);
  }
}

} // namespace
} // namespace korvane::kit
