// Printing the view's buffer on a PostScript file: pages are paginated and a page too small for a
// line still ends; Print without a printer and without a dialog returns at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <wx/dcps.h>
#include <wx/richtext/richtextprint.h>

#include "view_fixture.h"

namespace korvane::ui::test {
namespace {

using PrintTest = ViewTest;

struct PrintResult {
  int pages = 0;
  int postScriptPages = 0;
};

// Drives wxRichTextPrintout by hand on a PostScript DC that writes to file. The steps run in the
// print framework's order: prepare, page info, start of document, pages, end of document. The
// result counts the pages printed and the "%%Page:" markers found in the written file.
PrintResult printToFile(wxRichTextBuffer& buffer, const std::string& file, const wxSize& paperMm) {
  wxPrintData data;
  data.SetPrintMode(wxPRINT_MODE_FILE);
  data.SetFilename(file);
  data.SetPaperId(wxPAPER_NONE);
  data.SetPaperSize(paperMm);
  wxPostScriptDC dc(data);
  EXPECT_TRUE(dc.IsOk());
  wxRichTextPrintout printout("view");
  printout.SetRichTextBuffer(&buffer);
  int ppi = dc.GetResolution();
  wxSize size = dc.GetSize();
  // The screen resolution is fixed at 96 so that layout does not depend on the display running the
  // test.
  printout.SetPPIScreen(96, 96);
  printout.SetPPIPrinter(ppi, ppi);
  printout.SetPageSizePixels(size.x, size.y);
  printout.SetPaperRectPixels(wxRect(0, 0, size.x, size.y));
  printout.SetPageSizeMM(paperMm.x, paperMm.y);
  printout.SetDC(&dc);
  printout.OnPreparePrinting();
  int minPage = 0, maxPage = 0, from = 0, to = 0;
  printout.GetPageInfo(&minPage, &maxPage, &from, &to);
  dc.StartDoc("view");
  printout.OnBeginDocument(minPage, maxPage);
  PrintResult result;
  // The loop stops at maxPage or at the first page HasPage rejects, so even a wrong page count
  // ends.
  for (int page = minPage; page <= maxPage && printout.HasPage(page); ++page) {
    dc.StartPage();
    printout.OnPrintPage(page);
    dc.EndPage();
    ++result.pages;
  }
  printout.OnEndDocument();
  dc.EndDoc();
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("%%Page:")) ++result.postScriptPages;
  return result;
}

std::string outputFile(const char* name) {
  // Creates the print subfolder, if it is missing, before the file is opened.
  std::filesystem::create_directories(KORVANE_TEST_OUTPUT_DIR "/print");
  return std::string(KORVANE_TEST_OUTPUT_DIR "/print/") + name;
}

TEST_F(PrintTest, ThreeHundredLinesMakeSeveralPages) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "Printed line " + std::to_string(i) + "\n";
  view().setText(text);
  PrintResult result = printToFile(control().GetBuffer(), outputFile("lines.ps"), wxSize(210, 297));
  EXPECT_GE(result.pages, 2);
  EXPECT_EQ(result.postScriptPages, result.pages);
}

TEST_F(PrintTest, PageSmallerThanALineEnds) {
  // \fs144 is 72 pt, taller than a 60 mm page leaves room for after its margins. Between 1 and 10
  // pages means pagination ended instead of running on.
  view().setText("{\\rtf1\\fs144 A very tall line\\par and another}");
  PrintResult result = printToFile(control().GetBuffer(), outputFile("tiny.ps"), wxSize(60, 60));
  EXPECT_GE(result.pages, 1);
  EXPECT_LE(result.pages, 10);
}

TEST_F(PrintTest, WithoutPrinterAndDialogNothingIsPrinted) {
  view().setText("nothing to print on");
  bool asked = false;
  // The probe reports no printer. With the dialog turned off, print must ask the probe and return
  // 0 without printing.
  view().setPrinterProbe([&asked] {
    asked = true;
    return false;
  });
  EXPECT_EQ(view().print("Document", false), 0);
  EXPECT_TRUE(asked);
}

} // namespace
} // namespace korvane::ui::test
