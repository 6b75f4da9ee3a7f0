// Text that comes from the server. It is decoded once where it enters the program (the session's
// replies and messages); views and log files make it safe to show.
#pragma once

#include <string>
#include <string_view>

namespace korvane::session {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view text);
// The text itself when it is valid UTF-8, else with each invalid byte replaced by U+FFFD.
std::string validUtf8(std::string_view text);
// `bytes` itself when valid UTF-8, else a view of the repaired text kept in `storage`.
std::string_view decodedText(std::string_view bytes, std::string &storage);

// One line of a log file or of the log view, so that a server cannot forge a line: CR and LF as
// blanks, the other C0 controls except TAB as U+FFFD, invalid UTF-8 repaired.
std::string singleLine(std::string_view text);

// Text as a view shows it: invalid UTF-8 repaired; C0 controls other than TAB and LF as U+FFFD (a
// CR before a LF is dropped); the bidirectional embedding, override and isolate characters
// U+202A-U+202E and U+2066-U+2069 as U+FFFD, so that a name cannot show "exe.txt" as "txt.exe".
std::string shownText(std::string_view text);

} // namespace korvane::session
