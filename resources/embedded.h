// The embedded picture files as bytes (no decoding; client/ui/layer/images.h decodes them).
#pragma once

#include <span>

namespace korvane::resources {

// PNG bytes of image `number` (0-12, 15-26); empty for any other number. Static storage.
std::span<const unsigned char> imagePng(int number);
// PNG bytes of the program icon (64 x 64).
std::span<const unsigned char> iconPng();
// GIF bytes of the busy animation.
std::span<const unsigned char> busyGif();

} // namespace korvane::resources
