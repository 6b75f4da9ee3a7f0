// The kit's text markup: a colour code "\c" + six hex digits at the start, the end code "\n" of
// toolbar buttons, and "$" before a menu item's shortcut text. Pure functions over UTF-8.
#pragma once

#include "session/session_window.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane::kit {

struct KitText {
  std::string text;                  // without the colour code and the trailing "\n"
  std::optional<session::Rgb> colour; // from a valid colour code at the very start
};

// A "\c" that is not at the start, or not followed by six hexadecimal digits, is literal text.
KitText parseKitText(std::string_view kitText);

// The wx label of a menu item: markup removed, "&" escaped, and the text after the first "$"
// moved into the shortcut column ("\t" + text).
std::string menuLabel(std::string_view kitText);
// The wx label of a button or other control: markup removed, "&" escaped.
std::string controlLabel(std::string_view kitText);
// The text as code reads it back (instead of skipping the first 8 characters).
std::string plainKitText(std::string_view kitText);

} // namespace korvane::kit
