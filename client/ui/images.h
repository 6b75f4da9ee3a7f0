// STAND-IN until branch ui-widgets lands: the program's embedded images by number.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>

#include <span>

namespace korvane::ui {

const wxBitmap &programImage(int number);
const wxIcon &programIcon();
std::span<const unsigned char> busyAnimationGif();

} // namespace korvane::ui
