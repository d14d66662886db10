// Character folding shared by the comparison and case functions of the layer.
#pragma once
#include "detail_guard.h"

namespace pl {

// Unicode simple case mapping, independent of the process locale.
wchar_t ToLower(wchar_t c);
wchar_t ToUpper(wchar_t c);

// A full-width form to its normal one (U+FF01..U+FF5E, the ideographic space,
// the full-width signs) and a half-width katakana to the full one. The half-width
// voiced marks are joined with the kana before them by FoldWidth on text.
wchar_t FoldWidthChar(wchar_t c);
// Hiragana to the katakana of the same sound.
wchar_t FoldKanaChar(wchar_t c);

}  // namespace pl
