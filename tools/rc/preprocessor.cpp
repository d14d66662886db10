/*
 * Turns a resource script into one token list. Each file is read through the loader, its UTF-8
 * byte-order mark dropped, and split by LineSplitter into logical lines with splices joined and
 * comments blanked. Lines starting with '#' go to Directive, which keeps a per-file stack of Cond
 * records for the #if family. Active lines are lexed and macro-expanded into m_out. An #include
 * recurses into RunFile with one more level of depth, sharing the macro table and the output
 * vector, so tokens come out in source order. Run must be the entry point: it clears m_out and
 * moves the result out.
 */
#include "preprocessor.h"

#include "builtins.h"
#include "lexer.h"
#include "token_stream.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

namespace qvrc {

namespace {

// Limits on include depth, on the tokens one logical line may expand to, and on the chain of
// macros being expanded at once; each overrun throws RcError.
constexpr int kMaxIncludeDepth = 32;
constexpr size_t kMaxExpansionTokens = 20000;
constexpr size_t kMaxMacroNesting = 1000;

// Header names that stand for the platform's own headers. Their content is the
// compiler's built-in definitions, so they are never read from disk.
const std::set<std::string>& SystemHeaders()
{
    // Built once on first use. The names are lowercase because the caller lowercases the base name
    // before looking it up.
    static const std::set<std::string> names = {
        "windows.h", "winres.h",  "winresrc.h", "afxres.h", "commctrl.h", "aygshell.h", "newres.h",
        "winver.h",  "winuser.h", "winnt.h",    "wingdi.h", "dlgs.h",     "richedit.h", "prsht.h",
    };
    return names;
}

std::string Lower(std::string s)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string BaseName(const std::string& path)
{
    // Expects slashes already normalised: "a/b/c.h" gives "c.h", and a name without a slash is
    // returned whole.
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct LogicalLine {
    std::string text;
    // The physical line on which the logical line starts; spliced lines keep this number.
    int line;
};

// Splices lines ending in a backslash and replaces comments by a blank, keeping
// string literals intact. A block comment may span lines; the lines it covers
// remain (empty) so that line numbers stay right.
class LineSplitter {
public:
    explicit LineSplitter(const std::string& content) : m_s(content) {}

    std::vector<LogicalLine> Split()
    {
        // Each pass of the outer loop builds one logical line, and the inner loop eats characters
        // up to an unspliced newline. Text after the last newline still makes a line; empty
        // content makes none.
        std::vector<LogicalLine> out;
        size_t i = 0;
        int line = 1;
        bool inComment = false;
        while (i < m_s.size()) {
            LogicalLine ll{{}, line};
            bool inString = false;
            for (;;) {
                if (i >= m_s.size())
                    break;
                char c = m_s[i];
                // In a CRLF pair the '\r' is dropped so the '\n' ends the line on the next pass.
                if (c == '\r' && i + 1 < m_s.size() && m_s[i + 1] == '\n') {
                    ++i;
                    continue;
                }
                // Splices are checked before string handling, so they also join lines inside a
                // string literal. Inside a block comment a backslash is ignored. A backslash not
                // followed by a newline falls through and is kept as text.
                if (c == '\\' && !inComment) {
                    // Line splice: backslash, optional \r, newline.
                    size_t j = i + 1;
                    if (j < m_s.size() && m_s[j] == '\r')
                        ++j;
                    if (j < m_s.size() && m_s[j] == '\n') {
                        i = j + 1;
                        // The line counter still advances so the next logical line gets its true
                        // number.
                        ++line;
                        continue;
                    }
                }
                // A newline ends the logical line even inside a block comment; inComment carries
                // over, so covered lines come out empty.
                if (c == '\n') {
                    ++i;
                    ++line;
                    break;
                }
                if (inComment) {
                    if (c == '*' && i + 1 < m_s.size() && m_s[i + 1] == '/') {
                        inComment = false;
                        i += 2;
                        ll.text += ' ';
                    } else {
                        ++i;
                    }
                    continue;
                }
                if (inString) {
                    ll.text += c;
                    ++i;
                    // An escaped character is copied with its backslash so \" does not end the
                    // string. inString is reset for each logical line, so an unclosed string ends
                    // at the newline.
                    if (c == '\\' && i < m_s.size() && m_s[i] != '\n' && m_s[i] != '\r') {
                        ll.text += m_s[i];
                        ++i;
                    } else if (c == '"') {
                        inString = false;
                    }
                    continue;
                }
                if (c == '"') {
                    inString = true;
                    ll.text += c;
                    ++i;
                    continue;
                }
                if (c == '/' && i + 1 < m_s.size() && m_s[i + 1] == '/') {
                    // The skip stops at the newline without checking for splices, so a trailing
                    // backslash in a // comment does not join the next line.
                    while (i < m_s.size() && m_s[i] != '\n')
                        ++i;
                    continue;
                }
                if (c == '/' && i + 1 < m_s.size() && m_s[i + 1] == '*') {
                    inComment = true;
                    i += 2;
                    continue;
                }
                ll.text += c;
                ++i;
            }
            out.push_back(std::move(ll));
        }
        // Kept for RunFile, which reports it after handling the lines.
        m_unterminatedComment = inComment;
        return out;
    }

    bool unterminatedComment() const { return m_unterminatedComment; }

private:
    // A reference only, so the splitter must not outlive the string it was given.
    const std::string& m_s;
    bool m_unterminatedComment = false;
};

size_t SkipBlanks(const std::string& s, size_t i)
{
    // '\n' is not a blank here because lines are already split.
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\f' || s[i] == '\v' || s[i] == '\r'))
        ++i;
    return i;
}

}  // namespace

FileLoader DiskLoader()
{
    return [](const std::string& path) -> std::optional<std::string> {
        // Binary mode keeps the bytes as they are; CRLF is handled later by LineSplitter.
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream ss;
        ss << in.rdbuf();
        // A read failure counts the same as a file that cannot be opened.
        if (in.bad())
            return std::nullopt;
        return ss.str();
    };
}

int SourceFiles::Add(const std::string& path)
{
    // A linear search, so a path seen before keeps its index. Paths are compared as strings, so
    // two spellings of one file get two indices.
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == path)
            return static_cast<int>(i);
    m_names.push_back(path);
    return static_cast<int>(m_names.size() - 1);
}

const std::string& SourceFiles::Name(int index) const
{
    static const std::string unknown = "<unknown>";
    // A negative or out-of-range index gives "<unknown>" instead of failing.
    if (index < 0 || static_cast<size_t>(index) >= m_names.size())
        return unknown;
    return m_names[static_cast<size_t>(index)];
}

std::string SourceFiles::Describe(Loc loc) const
{
    return Name(loc.file) + ":" + std::to_string(loc.line);
}

std::string NormalisePath(const std::string& path)
{
    std::string out = path;
    // Only backslashes change; "." and ".." parts stay as written.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string DirectoryOf(const std::string& path)
{
    // The trailing slash is kept so the result can be joined to a name directly: "dir/a.rc" gives
    // "dir/", and "a.rc" gives "".
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return "";
    return path.substr(0, slash + 1);
}

Preprocessor::Preprocessor(SourceFiles& files, PreprocessOptions options) : m_files(files), m_options(std::move(options))
{
    // Without a loader, files are read from disk.
    if (!m_options.loader)
        m_options.loader = DiskLoader();
    // The built-ins are lexed once per run, not once per script.
    static const std::vector<std::pair<std::string, std::vector<Token>>> builtins = [] {
        std::vector<std::pair<std::string, std::vector<Token>>> out;
        for (const auto& [name, value] : BuiltinDefines())
            out.emplace_back(name, LexLine(value, Loc{}));
        return out;
    }();
    // Built-ins go in first through emplace; user defines then go through Define, which assigns,
    // so a -D of the same name replaces the built-in.
    for (const auto& [name, body] : builtins)
        m_macros.emplace(name, Macro{body});
    for (const auto& [name, value] : m_options.defines)
        Define(name, LexLine(value, Loc{}));
}

std::optional<std::pair<std::string, std::string>> Preprocessor::Find(const std::string& name, Loc from) const
{
    std::string path = NormalisePath(name);
    std::vector<std::string> candidates;
    // Only a leading slash counts as absolute.
    if (!path.empty() && path[0] == '/') {
        candidates.push_back(path);
    } else {
        // The order of candidates is the folder of the including file, then the folder of the main
        // script (the first file registered), then each include folder. The first one the loader
        // can read wins.
        candidates.push_back(DirectoryOf(m_files.Name(from.file)) + path);
        if (!m_files.All().empty())
            candidates.push_back(DirectoryOf(m_files.All().front()) + path);
        for (const std::string& dir : m_options.includeDirs) {
            std::string d = NormalisePath(dir);
            // A slash is added so "inc" and "inc/" give the same candidate.
            if (!d.empty() && d.back() != '/')
                d += '/';
            candidates.push_back(d + path);
        }
    }
    for (const std::string& c : candidates) {
        if (auto content = m_options.loader(c))
            return std::make_pair(c, std::move(*content));
    }
    return std::nullopt;
}

std::vector<Token> Preprocessor::Run(const std::string& path)
{
    int index = m_files.Add(path);
    auto content = m_options.loader(path);
    if (!content)
        throw RcError(Loc{index, 0}, "cannot open the script");
    // m_macros is not reset, so macros defined in one Run remain for the next.
    m_out.clear();
    RunFile(path, *content, 0);
    return std::move(m_out);
}

void Preprocessor::RunFile(const std::string& path, const std::string& rawContent, int depth)
{
    // For the main script this returns the index Run already registered.
    int file = m_files.Add(path);
    std::string content = rawContent;
    if (content.size() >= 3 && content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        content.erase(0, 3);
    // Checked on the whole file before splitting, so a zero byte anywhere rejects it.
    if (content.find('\0') != std::string::npos)
        throw RcError(Loc{file, 1}, "the file holds a zero byte (scripts are UTF-8 text)");

    LineSplitter splitter(content);
    std::vector<LogicalLine> lines = splitter.Split();
    // Local to each file, so every #if must be closed in the file that opened it.
    std::vector<Cond> conds;
    for (const LogicalLine& ll : lines) {
        Loc loc{file, ll.line};
        size_t i = SkipBlanks(ll.text, 0);
        if (i < ll.text.size() && ll.text[i] == '#') {
            Directive(ll.text.substr(i + 1), loc, conds, depth);
            continue;
        }
        if (!Active(conds))
            continue;
        std::vector<Token> raw = LexLine(ll.text, loc);
        std::vector<std::string> hide;
        // The budget is fresh for each logical line.
        size_t budget = kMaxExpansionTokens;
        Expand(raw, m_out, hide, budget, nullptr);
    }
    if (splitter.unterminatedComment())
        throw RcError(Loc{file, lines.empty() ? 1 : lines.back().line}, "unterminated comment");
    if (!conds.empty())
        throw RcError(conds.back().loc, "#if without #endif");
}

void Preprocessor::Expand(const std::vector<Token>& in, std::vector<Token>& out, std::vector<std::string>& hide,
                          size_t& budget, const Loc* useLoc)
{
    // hide lists the macros currently being expanded, and a listed name is output as it stands.
    // With A defined as B and B as A, expanding A pushes A, then B, and the inner A is emitted as
    // the identifier A.
    for (const Token& t : in) {
        if (t.kind == TokKind::Ident) {
            auto it = m_macros.find(t.text);
            if (it != m_macros.end() && std::find(hide.begin(), hide.end(), t.text) == hide.end()) {
                // Bounds the recursion depth before the next call, so a long chain of macros
                // cannot exhaust the stack.
                if (hide.size() >= kMaxMacroNesting)
                    throw RcError(useLoc ? *useLoc : t.loc, "macros nested too deeply");
                // Nested expansions reuse the outermost use's location, so every token from a
                // macro points at the line where it was used.
                Loc at = useLoc ? *useLoc : t.loc;
                hide.push_back(t.text);
                Expand(it->second.body, out, hide, budget, &at);  // the table does not change meanwhile
                hide.pop_back();
                continue;
            }
        }
        // Only emitted tokens use up the budget; replacing a macro name costs nothing.
        if (budget == 0)
            throw RcError(useLoc ? *useLoc : t.loc, "macro expansion too large");
        --budget;
        out.push_back(t);
        if (useLoc)
            out.back().loc = *useLoc;
    }
}

bool Preprocessor::EvalCondition(std::vector<Token> tokens, Loc loc)
{
    // `defined NAME` and `defined(NAME)` are settled before expansion.
    std::vector<Token> resolved;
    // Replacing defined with 1 or 0 first keeps the macro name from being expanded away.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].isIdent("defined")) {
            size_t j = i + 1;
            bool paren = j < tokens.size() && tokens[j].isPunct("(");
            if (paren)
                ++j;
            if (j >= tokens.size() || tokens[j].kind != TokKind::Ident)
                throw RcError(loc, "'defined' needs a name");
            Token n;
            n.kind = TokKind::Number;
            n.value = m_macros.count(tokens[j].text) ? 1 : 0;
            n.loc = loc;
            if (paren) {
                ++j;
                if (j >= tokens.size() || !tokens[j].isPunct(")"))
                    throw RcError(loc, "expected ')' after 'defined(NAME'");
            }
            resolved.push_back(n);
            // Left on the name or on ')', so the loop's ++i steps past it.
            i = j;
            continue;
        }
        resolved.push_back(tokens[i]);
    }
    std::vector<Token> expanded;
    std::vector<std::string> hide;
    size_t budget = kMaxExpansionTokens;
    Expand(resolved, expanded, hide, budget, nullptr);
    // For example, "#if EMPTY" with EMPTY defined as nothing.
    if (expanded.empty())
        throw RcError(loc, "#if without an expression");
    TokenStream ts(std::move(expanded), loc);
    Value v = ParseExpression(ts, ExprMode::Directive);
    if (!ts.atEnd())
        ts.fail("unexpected '" + ts.peek().text + "' in #if expression");
    return v.v != 0;
}

void Preprocessor::Directive(const std::string& text, Loc loc, std::vector<Cond>& conds, int depth)
{
    size_t i = SkipBlanks(text, 0);
    size_t start = i;
    // The directive name is the run of letters, digits and underscores after '#'; rest keeps the
    // text after it, including leading blanks.
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
        ++i;
    std::string name = text.substr(start, i - start);
    std::string rest = text.substr(i);
    bool active = Active(conds);

    if (name == "if" || name == "ifdef" || name == "ifndef") {
        // Inside skipped text the condition is not evaluated, so errors in it go unreported, and
        // the record stays non-taking for all its branches.
        Cond c{active, false, true, false, loc};
        if (active) {
            bool value;
            if (name == "if") {
                value = EvalCondition(LexLine(rest, loc), loc);
            } else {
                std::vector<Token> toks = LexLine(rest, loc);
                if (toks.size() != 1 || toks[0].kind != TokKind::Ident)
                    throw RcError(loc, "#" + name + " needs one name");
                value = m_macros.count(toks[0].text) != 0;
                if (name == "ifndef")
                    value = !value;
            }
            c.taking = value;
            c.done = value;
        }
        conds.push_back(c);
        return;
    }
    if (name == "elif") {
        if (conds.empty())
            throw RcError(loc, "#elif without #if");
        Cond& c = conds.back();
        if (c.sawElse)
            throw RcError(loc, "#elif after #else");
        // done means an earlier branch was taken; then later #elif conditions are not even
        // evaluated.
        if (c.done || !c.parentActive) {
            c.taking = false;
        } else {
            c.taking = EvalCondition(LexLine(rest, loc), loc);
            c.done = c.taking;
        }
        return;
    }
    if (name == "else") {
        if (conds.empty())
            throw RcError(loc, "#else without #if");
        Cond& c = conds.back();
        if (c.sawElse)
            throw RcError(loc, "#else after #else");
        c.sawElse = true;
        // With "#if 0", "#elif 1", "#else", the #elif sets done, so the #else branch is not taken.
        c.taking = c.parentActive && !c.done;
        c.done = true;
        return;
    }
    if (name == "endif") {
        if (conds.empty())
            throw RcError(loc, "#endif without #if");
        // Active reads only the top record, so popping restores the enclosing state.
        conds.pop_back();
        return;
    }
    if (!active)
        return;  // other directives in skipped text are not looked at

    if (name == "define") {
        size_t n = SkipBlanks(rest, 0);
        size_t s = n;
        while (n < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[n])) || rest[n] == '_'))
            ++n;
        std::string macro = rest.substr(s, n - s);
        // An empty name covers a bare "#define".
        if (macro.empty() || std::isdigit(static_cast<unsigned char>(macro[0])))
            throw RcError(loc, "#define needs a name");
        // Only a '(' right after the name makes a function-like macro; "#define A (1)" is
        // object-like with body "(1)".
        if (n < rest.size() && rest[n] == '(')
            throw RcError(loc, "function-like macros are not supported ('" + macro + "')");
        // A redefinition silently replaces the old body.
        Define(macro, LexLine(rest.substr(n), loc));
        return;
    }
    if (name == "undef") {
        std::vector<Token> toks = LexLine(rest, loc);
        if (toks.size() != 1 || toks[0].kind != TokKind::Ident)
            throw RcError(loc, "#undef needs one name");
        // Undefining an unknown name does nothing.
        m_macros.erase(toks[0].text);
        return;
    }
    if (name == "include") {
        size_t n = SkipBlanks(rest, 0);
        if (n >= rest.size() || (rest[n] != '"' && rest[n] != '<'))
            throw RcError(loc, "#include needs \"file\" or <file>");
        char close = rest[n] == '"' ? '"' : '>';
        size_t end = rest.find(close, n + 1);
        if (end == std::string::npos)
            throw RcError(loc, "unterminated file name in #include");
        std::string file = rest.substr(n + 1, end - n - 1);
        if (SkipBlanks(rest, end + 1) != rest.size())
            throw RcError(loc, "unexpected text after #include");
        // Matched by base name, ignoring folder and case, so "..\\WINDOWS.H" is skipped as well.
        if (SystemHeaders().count(Lower(BaseName(NormalisePath(file)))))
            return;
        // The main script has depth 0, so up to 32 levels of nested includes are allowed.
        if (depth + 1 > kMaxIncludeDepth)
            throw RcError(loc, "#include nested too deeply");
        auto found = Find(file, loc);
        if (!found) {
            if (close == '>')
                return;  // a platform header we do not model: the built-ins stand for it
            throw RcError(loc, "cannot open include file '" + file + "'");
        }
        // The included file shares the macro table, so its #defines stay visible after it ends.
        RunFile(found->first, found->second, depth + 1);
        return;
    }
    if (name == "error")
        throw RcError(loc, "#error" + rest);
    // An empty name comes from a line holding only '#'.
    if (name == "pragma" || name == "line" || name.empty())
        return;
    throw RcError(loc, "unknown directive #" + name);
}

}  // namespace qvrc
