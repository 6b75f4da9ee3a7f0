// Embedded pictures: every number decodes at its size, unknown numbers give null bitmaps, the icon
// and the busy animation load; a contact sheet of all of them is saved for a person to look at.
#include "layer/images.h"

#include <wx/animate.h>
#include <wx/dcmemory.h>
#include <wx/gifdecod.h>
#include <wx/mstream.h>

#include <gtest/gtest.h>

#include "widget_screenshot.h"

namespace korvane::ui {
namespace {

const int kNumbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};

wxSize expectedSize(int number) {
  if (number == 16) return {32, 32};
  if (number >= 24) return {510, 89};
  return {16, 16};
}

TEST(Images, EveryNumberDecodesAtItsSizeWithVisibleContent) {
  for (const int number : kNumbers) {
    SCOPED_TRACE(number);
    const wxBitmap& bitmap = programImage(number);
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetSize(), expectedSize(number));
    // The same object on every call (decoded once).
    EXPECT_EQ(&programImage(number), &bitmap);
    const wxImage image = bitmap.ConvertToImage();
    int opaque = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
      for (int x = 0; x < image.GetWidth(); ++x) opaque += !image.HasAlpha() || image.GetAlpha(x, y) > 128;
    }
    EXPECT_GT(opaque, image.GetWidth() * image.GetHeight() / 8);
    EXPECT_GT(test::distinctColours(image, wxRect(image.GetSize())), 2);
  }
}

TEST(Images, UnknownNumbersGiveANullBitmap) {
  for (const int number : {-1, 13, 14, 27, 1000}) {
    SCOPED_TRACE(number);
    EXPECT_FALSE(programImage(number).IsOk());
  }
}

TEST(Images, IconAndBusyAnimationLoad) {
  const wxIcon icon = programIcon();
  ASSERT_TRUE(icon.IsOk());
  EXPECT_EQ(icon.GetWidth(), 64);
  EXPECT_EQ(icon.GetHeight(), 64);

  const auto gif = busyAnimationGif();
  ASSERT_GT(gif.size(), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gif.data()), 6), "GIF89a");
  wxMemoryInputStream stream(gif.data(), gif.size());
  wxAnimation animation;
  ASSERT_TRUE(animation.Load(stream, wxANIMATION_TYPE_GIF));
  EXPECT_EQ(animation.GetSize(), wxSize(18, 18));
  // The native GTK animation does not count frames; the GIF decoder does.
  wxMemoryInputStream again(gif.data(), gif.size());
  wxGIFDecoder decoder;
  ASSERT_EQ(decoder.LoadGIF(again), wxGIF_OK);
  EXPECT_EQ(decoder.GetFrameCount(), 8u);
  EXPECT_EQ(decoder.GetDelay(0), 100);
}

// All pictures on the dark backgrounds (bar, view, menu), small ones also at four times their size.
TEST(Images, ContactSheet) {
  const wxColour backgrounds[] = {wxColour(38, 37, 37), wxColour(30, 30, 30), wxColour(60, 60, 60)};
  constexpr int kBand = 32 + 3 * 72;
  wxBitmap sheet(600, 3 * kBand + 3 * 95 + 10);
  wxMemoryDC dc(sheet);
  dc.SetBackground(wxBrush(wxColour(38, 37, 37)));
  dc.Clear();
  int top = 0;
  for (const wxColour& background : backgrounds) {
    dc.SetBrush(wxBrush(background));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, top, 600, kBand);
    int index = 0;
    for (const int number : kNumbers) {
      if (number >= 24) continue;
      const wxBitmap& bitmap = programImage(number);
      dc.DrawBitmap(bitmap, 8 + index * 26 + (number > 16 ? 16 : 0), top + 4, true);
      wxImage large = bitmap.ConvertToImage();
      const int factor = number == 16 ? 2 : 4;
      large.Rescale(large.GetWidth() * factor, large.GetHeight() * factor, wxIMAGE_QUALITY_NEAREST);
      dc.DrawBitmap(wxBitmap(large), 8 + (index % 8) * 72, top + 32 + (index / 8) * 72, true);
      ++index;
    }
    top += kBand;
  }
  for (const int number : {24, 25, 26}) {
    dc.DrawBitmap(programImage(number), 10, top + 5, true);
    top += 95;
  }
  dc.SelectObject(wxNullBitmap);
  test::saveScreenshot(sheet.ConvertToImage(), "images.png");
}

} // namespace
} // namespace korvane::ui
