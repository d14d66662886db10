// Texts the program keeps in its string table base64-encoded twice. Their plain
// wording lives in a source file of lines `id "text"` (comments allowed); these
// functions turn it into the STRINGTABLE block of the script, between two marker
// lines, and check that the script is up to date.
#pragma once

#include "preprocessor.h"

#include <optional>
#include <string>
#include <vector>

namespace qvrc {

struct PlainText {
    uint16_t id;
    std::u32string text;
};

// base64 of the base64 of the text's UTF-8 bytes.
std::string EncodeTwice(const std::u32string& text);

struct EncodedSource {
    bool ok = false;
    std::vector<PlainText> texts;  // in file order
    std::string error;
};
EncodedSource ReadEncodedSource(const std::string& path, const FileLoader& loader);

// The lines between (and including) the markers.
std::string RenderEncodedBlock(const std::vector<PlainText>& texts, const std::string& sourceName);

// Replaces the marked block of `script`; nullopt when the markers are missing.
std::optional<std::string> ReplaceEncodedBlock(const std::string& script, const std::string& block);
// The marked block as it stands in `script`; nullopt when the markers are missing.
std::optional<std::string> ExtractEncodedBlock(const std::string& script);

extern const char* const kEncodedBegin;
extern const char* const kEncodedEnd;
// The longest stored form a text may have.
extern const size_t kMaxEncodedLength;

}  // namespace qvrc
