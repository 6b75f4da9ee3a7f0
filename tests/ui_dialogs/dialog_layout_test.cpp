// The dialogs' rows as GTK's font lays them out: every label starts at the dialog's border or
// further in (in line with what lies below it) and keeps a gap to the gadget right of it, and every
// text button has room beside its text.
#include "dialog_test_support.h"

#include "dialogs/player_dialogs.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"

#include <wx/button.h>
#include <wx/simplebook.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace korvane::ui::dialogs::testing {
namespace {

using Layout = DialogTest;

// Checks the gadgets directly inside `parent`; pages of a book are checked as parents of their own.
void expectRowsInLine(wxWindow *parent, const std::string &name) {
  SCOPED_TRACE(name);
  const int border = parent->FromDIP(10);
  const int gap = parent->FromDIP(2);
  std::vector<wxWindow *> gadgets;
  for (wxWindow *child : parent->GetChildren()) {
    if (auto *book = dynamic_cast<wxSimplebook *>(child)) {
      for (size_t page = 0; page < book->GetPageCount(); ++page)
        expectRowsInLine(book->GetPage(page), name + " page " + std::to_string(page));
      continue;
    }
    // Frames hold the gadgets drawn inside them.
    if (dynamic_cast<wxStaticBox *>(child) || child->GetSize().y < 8) continue;
    gadgets.push_back(child);
  }
  for (wxWindow *g : gadgets) {
    if (auto *label = dynamic_cast<wxStaticText *>(g)) {
      EXPECT_GE(label->GetPosition().x, border) << label->GetLabel();
    }
    if (auto *button = dynamic_cast<wxButton *>(g); button && button->GetLabel().length() > 3) {
      EXPECT_GE(button->GetSize().x, button->GetTextExtent(button->GetLabel()).x + parent->FromDIP(16)) << button->GetLabel();
      EXPECT_LE(button->GetRect().GetRight(), parent->GetClientSize().x - parent->FromDIP(8)) << button->GetLabel();
    }
    for (wxWindow *other : gadgets) {
      const wxRect a = g->GetRect(), b = other->GetRect();
      const bool sameRow = a.y < b.GetBottom() && b.y < a.GetBottom();
      if (g == other || !sameRow || b.x < a.x) continue;
      EXPECT_GE(b.x - a.GetRight() - 1, gap) << g->GetLabel() << " runs into " << other->GetLabel();
    }
  }
}

TEST_F(Layout, LabelsStartAtTheBorderAndKeepAGapToTheirGadgets) {
  for (const auto &[menu, number] : {std::pair{kMenuSettings, kSettingsWindow}, std::pair{kMenuServerManager, kServerManagerWindow},
                                     std::pair{kMenuQuickConnect, kQuickConnectWindow}}) {
    openByMenu(menu);
    ASSERT_NE(win(number), nullptr);
    expectRowsInLine(win(number), win(number)->GetTitle().utf8_string());
    closeBox(number);
  }
  const std::vector<std::string> reasons = {"Cheating"};
  wxDialog *players[] = {new KickPlayerDialog(m_main, {"Anna", "0123"}), new BanPlayerDialog(m_main, {"Anna", "0123"}, reasons),
                         new AddBanDialog(m_main, reasons)};
  for (wxDialog *dialog : players) {
    expectRowsInLine(dialog, dialog->GetTitle().utf8_string());
    dialog->Destroy();
  }
  settle();
}

} // namespace
} // namespace korvane::ui::dialogs::testing
