// Helpers shared by the files of RichTextView; not for other areas.
#pragma once

#include <string_view>

#include <wx/richtext/richtextbuffer.h>

#include "rtf/rtf_document.h"

namespace korvane::ui {

// Wave underlines are drawn in the rich-edit underline colour 5.
inline const wxColour kWaveUnderlineColour(255, 0, 0);

// UTF-8 to wx text; invalid sequences become U+FFFD.
wxString fromUtf8(std::string_view utf8);
// UTF-8 input to control text: CR LF, CR and LF end paragraphs, VT is a line break.
wxString plainInput(std::string_view utf8);

int twipsToTenthMm(int twips);
int tenthMmToTwips(int tenths);

// The format's font and link are entries of the document's tables.
wxRichTextAttr characterAttr(const rtf::Document& doc, const rtf::CharFormat& format);
wxRichTextAttr paragraphAttr(const rtf::ParaFormat& format);
// `basic` supplies the face and size where `attr` has none; the face and the link are added to the
// document's tables.
rtf::CharFormat characterFormat(const wxRichTextAttr& attr, const wxRichTextAttr& basic, rtf::Document& doc);
rtf::ParaFormat paragraphFormat(const wxRichTextAttr& attr);

} // namespace korvane::ui
