/*
 * Walks a token list with lookahead and parses integer expressions from it by precedence climbing.
 * Past the end every read yields one End token carrying the end location, so parsers stop without
 * bounds checks and errors there point at the end of input. ExprParser's Binary, Unary and Primary
 * recurse through each other under one depth count, and Apply folds each operator into 64-bit
 * values.
 */
#include "token_stream.h"

#include "text_util.h"

namespace qvrc {

TokenStream::TokenStream(std::vector<Token> tokens, Loc endLoc) : m_tokens(std::move(tokens)), m_end(endLoc)
{
    m_endToken.kind = TokKind::End;
    m_endToken.loc = endLoc;
}

const Token& TokenStream::peek(size_t ahead) const
{
    if (m_pos + ahead >= m_tokens.size())
        return m_endToken;
    return m_tokens[m_pos + ahead];
}

Token TokenStream::next()
{
    if (m_pos >= m_tokens.size())
        return m_endToken;
    return m_tokens[m_pos++];
}

bool TokenStream::acceptPunct(const char* p)
{
    if (peek().isPunct(p)) {
        ++m_pos;
        return true;
    }
    return false;
}

bool TokenStream::acceptIdent(const char* word)
{
    if (peek().isIdent(word)) {
        ++m_pos;
        return true;
    }
    return false;
}

void TokenStream::expectPunct(const char* p, const char* context)
{
    // The message reads, for example, "expected ')' to close the parenthesis" at the next token's
    // place.
    if (!acceptPunct(p))
        fail(std::string("expected '") + p + "' " + context);
}

void TokenStream::fail(const std::string& message) const
{
    throw RcError(loc(), message);
}

namespace {

// Each Binary and Unary call counts one level, so every parenthesis costs two and roughly 100
// nested parentheses reach the limit.
constexpr int kMaxDepth = 200;

struct ExprParser {
    TokenStream& ts;
    ExprMode mode;
    int depth = 0;

    struct DepthGuard {
        ExprParser& p;
        explicit DepthGuard(ExprParser& parser) : p(parser)
        {
            if (++p.depth > kMaxDepth)
                p.ts.fail("expression nested too deeply");
        }
        ~DepthGuard() { --p.depth; }
    };

    // Binary operator levels, loosest first.
    static int LevelOf(const Token& t)
    {
        // The -1 for anything else is below every minLevel, so a ',' or ')' ends the operator loop
        // in Binary.
        if (t.kind != TokKind::Punct)
            return -1;
        const std::string& s = t.text;
        if (s == "||") return 0;
        if (s == "&&") return 1;
        if (s == "|") return 2;
        if (s == "^") return 3;
        if (s == "&") return 4;
        if (s == "==" || s == "!=") return 5;
        if (s == "<" || s == ">" || s == "<=" || s == ">=") return 6;
        if (s == "<<" || s == ">>") return 7;
        if (s == "+" || s == "-") return 8;
        if (s == "*" || s == "/" || s == "%") return 9;
        return -1;
    }

    Value Binary(int minLevel)
    {
        DepthGuard guard(*this);
        Value left = Unary();
        for (;;) {
            int level = LevelOf(ts.peek());
            if (level < minLevel)
                return left;
            Token op = ts.next();
            // Parsing the right side at level + 1 makes equal levels left-associative: 8 - 2 - 1
            // is (8 - 2) - 1 = 5, while a tighter operator on the right is taken first.
            Value right = Binary(level + 1);
            left = Apply(op, left, right);
        }
    }

    Value Apply(const Token& op, Value a, Value b)
    {
        Value r;
        // The result is long when either operand is; arithmetic wraps modulo 2^64, while the
        // ordering tests, >>, / and % read the values as signed.
        r.isLong = a.isLong || b.isLong;
        const std::string& s = op.text;
        int64_t sa = a.asSigned(), sb = b.asSigned();
        if (s == "||") r.v = (a.v || b.v) ? 1 : 0;
        else if (s == "&&") r.v = (a.v && b.v) ? 1 : 0;
        else if (s == "|") r.v = a.v | b.v;
        else if (s == "^") r.v = a.v ^ b.v;
        else if (s == "&") r.v = a.v & b.v;
        else if (s == "==") r.v = a.v == b.v;
        else if (s == "!=") r.v = a.v != b.v;
        else if (s == "<") r.v = sa < sb;
        else if (s == ">") r.v = sa > sb;
        else if (s == "<=") r.v = sa <= sb;
        else if (s == ">=") r.v = sa >= sb;
        else if (s == "<<") r.v = b.v >= 64 ? 0 : a.v << b.v;
        else if (s == ">>") r.v = b.v >= 64 ? (sa < 0 ? ~uint64_t{0} : 0) : static_cast<uint64_t>(sa >> b.v);
        else if (s == "+") r.v = a.v + b.v;
        else if (s == "-") r.v = a.v - b.v;
        else if (s == "*") r.v = a.v * b.v;
        else if (s == "/" || s == "%") {
            if (b.v == 0)
                throw RcError(op.loc, "division by zero");
            // x % -1 is always 0, and x / -1 is its wrapping negation.
            if (sb == -1)
                r.v = s == "/" ? (0 - a.v) : 0;  // avoids the overflow of INT64_MIN / -1
            else
                r.v = static_cast<uint64_t>(s == "/" ? sa / sb : sa % sb);
        }
        return r;
    }

    Value Unary()
    {
        DepthGuard guard(*this);
        const Token& t = ts.peek();
        if (t.isPunct("-")) {
            ts.next();
            // Prefix operators nest to the right and keep the operand's long flag: -~0 is -(-1) =
            // 1.
            Value v = Unary();
            v.v = 0 - v.v;
            return v;
        }
        if (t.isPunct("+")) {
            ts.next();
            return Unary();
        }
        if (t.isPunct("~")) {
            ts.next();
            Value v = Unary();
            v.v = ~v.v;
            return v;
        }
        if (t.isPunct("!")) {
            ts.next();
            Value v = Unary();
            v.v = v.v ? 0 : 1;
            return v;
        }
        return Primary();
    }

    Value Primary()
    {
        // The token is consumed before it is checked, so each error names its own place; at the
        // end of input that is the end location.
        Token t = ts.next();
        switch (t.kind) {
        case TokKind::Number:
            return Value{t.value, t.isLong};
        case TokKind::Punct:
            if (t.text == "(") {
                Value v = Binary(0);
                ts.expectPunct(")", "to close the parenthesis");
                return v;
            }
            throw RcError(t.loc, "unexpected '" + t.text + "' in expression");
        case TokKind::Ident:
            if (mode == ExprMode::Directive)
                return Value{};
            throw RcError(t.loc, "undefined symbol '" + t.text + "'");
        case TokKind::String:
            throw RcError(t.loc, "a string is not a number");
        case TokKind::End:
            break;
        }
        throw RcError(t.loc, "expression expected");
    }
};

}  // namespace

Value ParseExpression(TokenStream& ts, ExprMode mode)
{
    ExprParser p{ts, mode};
    return p.Binary(0);
}

Value ParseStyleTerm(TokenStream& ts, ExprMode mode)
{
    ExprParser p{ts, mode};
    // Starting at level 3 leaves ||, && and | to the caller: on "1 | 2" the term returns 1 with
    // '|' as the next token, while ^, & and tighter operators stay inside the term.
    return p.Binary(3);
}

bool StartsExpression(const Token& t)
{
    if (t.kind == TokKind::Number)
        return true;
    if (t.kind == TokKind::Punct)
        return t.text == "(" || t.text == "-" || t.text == "+" || t.text == "~" || t.text == "!";
    return false;
}

std::u32string ReadAdjacentStrings(TokenStream& ts)
{
    std::u32string text;
    while (ts.peek().kind == TokKind::String) {
        Token t = ts.next();
        if (t.wide) {
            text += t.chars;
        } else {
            auto decoded = DecodeUtf8(t.bytes);
            if (!decoded)
                throw RcError(t.loc, "text is not valid UTF-8");
            text += *decoded;
        }
    }
    // Surrogates are joined over the whole text, so a pair split across two literals ("\xD83D"
    // "\xDE00") still becomes one character.
    return CombineSurrogates(std::move(text));
}

}  // namespace qvrc
