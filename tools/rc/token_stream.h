// A cursor over a token list, and integer expressions read from it.
#pragma once

#include "rc_types.h"

#include <vector>

namespace qvrc {

class TokenStream {
public:
    TokenStream(std::vector<Token> tokens, Loc endLoc);

    const Token& peek(size_t ahead = 0) const;
    Token next();
    bool atEnd() const { return m_pos >= m_tokens.size(); }
    Loc loc() const { return peek().kind == TokKind::End ? m_end : peek().loc; }

    bool acceptPunct(const char* p);
    bool acceptIdent(const char* word);
    void expectPunct(const char* p, const char* context);
    [[noreturn]] void fail(const std::string& message) const;

private:
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    Loc m_end;
    Token m_endToken;
};

struct Value {
    uint64_t v = 0;
    bool isLong = false;
    int64_t asSigned() const { return static_cast<int64_t>(v); }
};

enum class ExprMode {
    Directive,  // #if: unknown identifiers are 0
    Script,     // resource statements: an unknown identifier is an error
};

// A full expression (C precedence, without ?:).
Value ParseExpression(TokenStream& ts, ExprMode mode);
// An expression without the operators ||, && and |, for the terms of a style
// expression ("WS_CHILD | NOT WS_VISIBLE").
Value ParseStyleTerm(TokenStream& ts, ExprMode mode);
// True when the next token can start an expression.
bool StartsExpression(const Token& t);

// One or more adjacent string literals as one text (narrow ones must be UTF-8),
// surrogate pairs written as escapes joined. The next token must be a string.
std::u32string ReadAdjacentStrings(TokenStream& ts);

}  // namespace qvrc
