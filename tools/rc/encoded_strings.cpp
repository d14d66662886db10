/*
 * Reads the plain-text source of twice-encoded strings, renders it as a STRINGTABLE block between
 * two marker lines, and finds or replaces that block inside a script's text. ReadEncodedSource
 * runs the preprocessor over the source and checks each id and text. RenderEncodedBlock turns the
 * result into the exact text that ReplaceEncodedBlock writes and that ExtractEncodedBlock's result
 * is compared with. Both sides must therefore produce identical bytes for a script to count as up
 * to date.
 */
#include "encoded_strings.h"

#include "text_util.h"
#include "token_stream.h"

#include <set>

namespace qvrc {

const char* const kEncodedBegin = "// BEGIN ENCODED STRINGS";
const char* const kEncodedEnd = "// END ENCODED STRINGS";
const size_t kMaxEncodedLength = 140;

std::string EncodeTwice(const std::u32string& text)
{
    return Base64Encode(Base64Encode(EncodeUtf8(text)));
}

EncodedSource ReadEncodedSource(const std::string& path, const FileLoader& loader)
{
    EncodedSource result;
    SourceFiles files;
    try {
        Preprocessor pp(files, PreprocessOptions{{}, {}, loader});
        std::vector<Token> tokens = pp.Run(path);
        TokenStream ts(std::move(tokens), Loc{0, 0});
        std::set<uint16_t> seen;
        // Each entry is an id expression, an optional comma, and one or more adjacent string
        // literals.
        while (!ts.atEnd()) {
            Loc at = ts.loc();
            Value v = ParseExpression(ts, ExprMode::Script);
            // Ids must fit in 16 bits and may appear only once; a repeat is an error, not an
            // override.
            if (v.asSigned() < 0 || v.asSigned() > 0xFFFF)
                throw RcError(at, "string id out of range");
            uint16_t id = static_cast<uint16_t>(v.v);
            if (!seen.insert(id).second)
                throw RcError(at, "string id " + std::to_string(id) + " listed twice");
            ts.acceptPunct(",");
            if (ts.peek().kind != TokKind::String)
                ts.fail("expected the text in double quotes");
            std::u32string text = ReadAdjacentStrings(ts);
            // The client's decoder is sized for the program's own texts.
            if (EncodeTwice(text).size() > kMaxEncodedLength)
                throw RcError(at, "text too long: its stored form would exceed " +
                                      std::to_string(kMaxEncodedLength) + " characters");
            result.texts.push_back(PlainText{id, std::move(text)});
        }
        result.ok = true;
    } catch (const RcError& e) {
        result.error = files.Describe(e.where()) + ": " + e.what();
    }
    return result;
}

namespace {

// The plain text as a comment beside its line, so that a reader of the script sees
// what each entry says.
std::string CommentText(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        if (c == U'\n')
            out += "\\n";
        else if (c == U'\r')
            out += "\\r";
        else if (c == U'\t')
            out += "\\t";
        else if (c < 0x20)
            out += '?';
        else
            out += EncodeUtf8(std::u32string(1, c));
    }
    return out;
}

}  // namespace

std::string RenderEncodedBlock(const std::vector<PlainText>& texts, const std::string& sourceName)
{
    std::string out = std::string(kEncodedBegin) + " (made from " + sourceName +
                      " by qvrc --update-encoded; edit that file, not these lines)\n";
    out += "STRINGTABLE\nBEGIN\n";
    for (const PlainText& t : texts) {
        std::string id = std::to_string(t.id);
        // Ids are padded to six columns after the comma, so the texts line up; for example, 42 is
        // followed by four spaces.
        out += "    " + id + "," + std::string(id.size() < 6 ? 6 - id.size() : 1, ' ') + "\"" + EncodeTwice(t.text) +
               "\"  // \"" + CommentText(t.text) + "\"\n";
    }
    out += "END\n";
    out += std::string(kEncodedEnd) + "\n";
    return out;
}

namespace {

bool FindBlock(const std::string& script, size_t& begin, size_t& end)
{
    begin = script.find(kEncodedBegin);
    // Only the first occurrence of the begin marker is examined, and it must start a line;
    // otherwise no block is found.
    if (begin == std::string::npos || (begin > 0 && script[begin - 1] != '\n'))
        return false;
    size_t endMarker = script.find(kEncodedEnd, begin);
    if (endMarker == std::string::npos)
        return false;
    end = script.find('\n', endMarker);
    // The block ends just past the end marker's line, or at the end of the script when that line
    // has no newline.
    end = end == std::string::npos ? script.size() : end + 1;
    return true;
}

}  // namespace

std::optional<std::string> ReplaceEncodedBlock(const std::string& script, const std::string& block)
{
    size_t begin, end;
    if (!FindBlock(script, begin, end))
        return std::nullopt;
    return script.substr(0, begin) + block + script.substr(end);
}

std::optional<std::string> ExtractEncodedBlock(const std::string& script)
{
    size_t begin, end;
    if (!FindBlock(script, begin, end))
        return std::nullopt;
    std::string block = script.substr(begin, end - begin);
    // Adds the newline that a block at the very end of the script may lack, since
    // RenderEncodedBlock always ends with one.
    if (block.empty() || block.back() != '\n')
        block += '\n';
    return block;
}

}  // namespace qvrc
