// Hostile RTF inputs, shared by the reader tests and the rich text view's LoadRTF tests.
#pragma once

#include <string>
#include <vector>

namespace korvane::rtf::test {

struct HostileCase {
  std::string name;
  std::string rtf;
  // Set to false for the 100000-group and 5 MiB inputs.
  bool small;  // small enough to load into a control as well
};

// All but the last case start with "{\rtf1\ansi "; the last has only "{\rtf" followed by 5000
// closing braces.
inline std::vector<HostileCase> hostileCases() {
  const std::string head = "{\\rtf1\\ansi ";
  std::string pars;
  pars.reserve(5 << 20);
  while (pars.size() < (5u << 20)) pars += "\\par";
  // Several inputs stop mid-word, mid-hex, mid-group or inside a field instruction, so the reader
  // must end every open group at the end of the input.
  return {
      {"100000 nested groups", head + std::string(100000, '{') + "deep", false},
      {"100000 nested closed groups", head + std::string(100000, '{') + "x" + std::string(100000, '}') + "after}", false},
      {"huge font size", head + "\\fs999999999 big}", true},
      {"negative font size", head + "\\fs-5 small}", true},
      {"unterminated groups", head + "{\\b bold{\\i italic{\\ul", true},
      {"bin beyond the input", head + "\\bin4000000000 abc}", true},
      {"u minus one", head + "\\u-1?x}", true},
      {"huge uc", head + "\\uc99999\\u233 abcdefghijklmnop}", true},
      {"bad hex", head + "\\'zz\\'g\\'}", true},
      {"colour index beyond the table", head + "{\\colortbl;\\red1\\green2\\blue3;}\\cf999\\highlight999 x}", true},
      {"font index beyond the table", head + "{\\fonttbl{\\f0 Arial;}}\\f999 x}", true},
      {"5 MB of par", head + pars + "}", false},
      {"cut after backslash", head + "text\\", true},
      {"cut inside a word", head + "\\fs2", true},
      {"cut inside hex", head + "\\'4", true},
      {"cut inside a field", head + "{\\field{\\*\\fldinst{HYPERLINK \"http://x", true},
      {"twenty-digit number", head + "\\li99999999999999999999\\sl-99999999999999999999 x}", true},
      {"nul and control bytes", head + std::string("a\0b\x01\x1f", 5) + "}", true},
      {"escaped nul and line feeds", head + "a\\'00\\u0?b\\'0a\\u10?c\\'0d}", true},
      {"only braces after the mark", "{\\rtf" + std::string(5000, '}'), true},
  };
}

} // namespace korvane::rtf::test
