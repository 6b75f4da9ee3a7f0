// The program's embedded pictures: numbered images, the program icon and the busy animation.
#pragma once

#include <span>

#include <wx/bitmap.h>
#include <wx/icon.h>

namespace korvane::ui {

// Image `number` (0-12 and 15-26; 16 is 32 x 32, 24-26 are 510 x 89 banners, the rest 16 x 16),
// decoded on first use and kept for the run; a null bitmap for any other number. GUI thread only.
const wxBitmap& programImage(int number);

// The program's icon (64 x 64).
wxIcon programIcon();

// The busy animation as GIF bytes (18 x 18, eight frames of 100 ms, opaque on the bar background
// (38, 37, 37)), for wxAnimation::Load from a memory stream; static storage.
std::span<const unsigned char> busyAnimationGif();

} // namespace korvane::ui
