// Decoding of the embedded pictures.
#include "layer/images.h"

#include <map>

#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/thread.h>

#include "resources/embedded.h"

namespace korvane::ui {

namespace {

// Empty bytes give an invalid image; the PNG handler is registered once, on the first decode that
// finds none.
wxImage decodePng(std::span<const unsigned char> bytes) {
  if (bytes.empty()) return {};
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryInputStream stream(bytes.data(), bytes.size());
  return wxImage(stream, wxBITMAP_TYPE_PNG);
}

} // namespace

const wxBitmap& programImage(int number) {
  wxASSERT(wxIsMainThread());
  // Kept past exit on purpose: bitmaps must not be destroyed after the toolkit has shut down.
  static auto* cache = new std::map<int, wxBitmap>;
  static const auto* none = new wxBitmap;
  // A number whose decode failed is cached as a null bitmap, so it is not decoded again.
  const auto found = cache->find(number);
  if (found != cache->end()) return found->second;
  const std::span<const unsigned char> bytes = resources::imagePng(number);
  // Numbers without embedded bytes get the shared null bitmap and are not cached.
  if (bytes.empty()) return *none;
  const wxImage image = decodePng(bytes);
  return cache->emplace(number, image.IsOk() ? wxBitmap(image) : wxBitmap()).first->second;
}

// Decoded anew on each call; a failed decode returns an empty icon.
wxIcon programIcon() {
  wxIcon icon;
  const wxImage image = decodePng(resources::iconPng());
  if (image.IsOk()) icon.CopyFromBitmap(wxBitmap(image));
  return icon;
}

std::span<const unsigned char> busyAnimationGif() { return resources::busyGif(); }

} // namespace korvane::ui
