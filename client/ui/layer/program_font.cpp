// Font 0.
#include "layer/program_font.h"

#include <wx/fontenum.h>
#include <wx/settings.h>

namespace korvane::ui {

namespace {
constexpr int kFont0Points = 14;
} // namespace

wxFont programFont0() {
  // The first installed face in this order wins, so Verdana is preferred over DejaVu Sans.
  for (const char *face : {"Verdana", "DejaVu Sans"}) {
    if (wxFontEnumerator::IsValidFacename(face)) return wxFont(wxFontInfo(kFont0Points).FaceName(face).AntiAliased());
  }
  // The fallback keeps the system's face and changes only its size.
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  font.SetPointSize(kFont0Points);
  return font;
}

} // namespace korvane::ui
