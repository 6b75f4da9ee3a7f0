// RichTextView: printing through wxRichTextPrinting; without a printer nothing is printed.
#include <gtk/gtkunixprint.h>

#include <wx/print.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/richtext/richtextprint.h>

#include "rich_text/rich_text_view.h"
#include "rich_text/rich_text_view_internal.h"

namespace korvane::ui {

// True when GTK knows a printer other than a virtual one (print to file, print to LPR command).
bool systemHasPrinter() {
  bool found = false;
  gtk_enumerate_printers(
      [](GtkPrinter* printer, gpointer data) -> gboolean {
        if (gtk_printer_is_virtual(printer)) return FALSE;
        *static_cast<bool*>(data) = true;
        return TRUE;
      },
      &found, nullptr, TRUE);
  return found;
}

namespace {

// The print dialog offers neither printing to a file nor printing the selection.
class ViewPrinting : public wxRichTextPrinting {
public:
  using wxRichTextPrinting::wxRichTextPrinting;

protected:
  bool DoPrint(wxRichTextPrintout* printout, bool showPrintDialog) override {
    wxPrintDialogData dialogData(*GetPrintData());
    dialogData.EnablePrintToFile(false);
    dialogData.EnableSelection(false);
    wxPrinter printer(&dialogData);
    if (!printer.Print(GetParentWindow(), printout, showPrintDialog)) return false;
    SetPrintData(printer.GetPrintDialogData().GetPrintData());
    return true;
  }
};

} // namespace

int RichTextView::print(const std::string& documentName, bool withDialog) {
  if (!m_control) return 0;
  if (!withDialog) {
    bool printer = m_printerProbe ? m_printerProbe() : systemHasPrinter();
    if (!printer) return 0;
  }
  ViewPrinting printing(fromUtf8(documentName), m_control->GetParent());
  printing.PrintBuffer(m_control->GetBuffer(), withDialog);
  return 0;
}

} // namespace korvane::ui
