/*
 * Scans the text on demand, one token per Next call, with no token list kept. The constructor
 * reads the first token, so Token() is valid at once; each later Next moves the current token to
 * Previous, skips blanks and comments, notes where the new token starts and picks its kind from
 * its first character. FPos, FLineBreaks and FLineStart form one shared position: code that moves
 * FPos across a line break has to keep the other two in step, or reported positions drift. Save
 * and Restore copy that position with both tokens, so a caller can read ahead and come back. Text
 * that cannot be scanned ends in ESQLError.
 */
#include "SQLTokenizer.h"

namespace {

// Returns 0 for a character without a code, which Next then makes an Other token. Symbols are
// single characters: "<=" arrives as scLess and scEqual, and the caller compares End with Start to
// see that they touch.
int SymbolCode(QChar c)
{
    switch (c.unicode()) {
    case '*': return scStar;
    case '=': return scEqual;
    case ':': return scColon;
    case ',': return scComma;
    case '.': return scDot;
    case '/': return scSlash;
    case '(': return scOpen;
    case ')': return scClose;
    case '<': return scLess;
    case '>': return scGreater;
    case '!': return scExclamation;
    case '^': return scCaret;
    case '+': return scPlus;
    default: return 0;
    }
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsIdentStart(QChar c) { return c == QLatin1Char('_') || c.isLetter(); }

// A "$" may continue a name but not start one. "#" starts a comment in MySQL, so there "a#b" is
// the name a and a comment, while elsewhere it is one name.
bool IsIdentPart(QChar c, bool mySql)
{
    if (IsIdentStart(c) || IsDigit(c) || c == QLatin1Char('$'))
        return true;
    return c == QLatin1Char('#') && !mySql;
}

bool IsHexDigit(QChar c)
{
    return IsDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

// The text is filled in last, so a "%1" inside it is not taken for a placeholder.
ESQLError::ESQLError(const QString &text, int line, int column)
    : Exception(QStringLiteral("SQL [%1, %2]: %3").arg(line).arg(column).arg(text)), Text(text), Line(line),
      Column(column)
{
}

TSQLParser::TSQLParser(QString text, const TSQLDialect &dialect) : FText(std::move(text)), FDialect(dialect)
{
    // May throw: a text that opens with an unterminated comment or string fails during
    // construction, so a caller's try block has to enclose the constructor too.
    Next();
}

// The state holds offsets but not the text, so it fits only a parser over the same text.
void TSQLParser::Restore(const TState &state)
{
    FToken = state.Token;
    FPrevious = state.Previous;
    FPos = state.Pos;
    FLineBreaks = state.LineBreaks;
    FLineStart = state.LineStart;
}

void TSQLParser::RaiseError(const QString &message) const { RaiseErrorAt(FToken, message); }

void TSQLParser::RaiseErrorAt(const TSQLToken &token, const QString &message) const
{
    // Tokens count from 0 and messages from 1: LineBreaks 1 and Column 2 are reported as [2, 3].
    throw ESQLError(message, token.LineBreaks + 1, token.Column + 1);
}

void TSQLParser::RaiseAt(const QString &message, int start) const
{
    // Only used while a token is being scanned: its line is the current one.
    throw ESQLError(message, FLineBreaks + 1, start - FLineStart + 1);
}

// Expects FPos on a CR or LF. CR LF counts as one break, a lone CR or LF also as one.
void TSQLParser::SkipLineBreak()
{
    if (FText[FPos] == QLatin1Char('\r') && FPos + 1 < FText.size() && FText[FPos + 1] == QLatin1Char('\n'))
        ++FPos;
    ++FPos;
    ++FLineBreaks;
    FLineStart = FPos;
}

// Stops at the first character of a token or at the end of the text. In MySQL "--" opens a comment
// only before a blank, a control character or the end, so "5--3" remains an expression there and
// is cut after the 5 in other dialects.
void TSQLParser::SkipBlanksAndComments()
{
    const int size = static_cast<int>(FText.size());
    const bool mySql = FDialect.MySql;
    while (FPos < size) {
        const QChar c = FText[FPos];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            SkipLineBreak();
        } else if (c <= QLatin1Char(' ')) {
            ++FPos;
        } else if (c == QLatin1Char('/') && FPos + 1 < size && FText[FPos + 1] == QLatin1Char('*')) {
            const int start = FPos;
            const int startLineBreaks = FLineBreaks;
            const int startLineStart = FLineStart;
            // The server runs what stands in /*! ... */ (and /*M! ... */): it is code, not a comment,
            // and the model has no place for it.
            if (mySql && FPos + 2 < size &&
                (FText[FPos + 2] == QLatin1Char('!') ||
                 (FText[FPos + 2] == QLatin1Char('M') && FPos + 3 < size && FText[FPos + 3] == QLatin1Char('!'))))
                RaiseAt(QStringLiteral("Executable comments (/*! ... */) not supported"), start);
            FPos += 2;
            for (;;) {
                if (FPos >= size) {
                    // RaiseAt reports the current line, which may by now be far below; going back
                    // to the opening line keeps line and column matched to start.
                    FLineBreaks = startLineBreaks;
                    FLineStart = startLineStart;
                    RaiseAt(QStringLiteral("Unterminated comment"), start);
                }
                if (FText[FPos] == QLatin1Char('*') && FPos + 1 < size && FText[FPos + 1] == QLatin1Char('/')) {
                    FPos += 2;
                    break;
                }
                if (FText[FPos] == QLatin1Char('\r') || FText[FPos] == QLatin1Char('\n'))
                    SkipLineBreak();
                else
                    ++FPos;
            }
        } else if ((c == QLatin1Char('-') && FPos + 1 < size && FText[FPos + 1] == QLatin1Char('-') &&
                    (!mySql || FPos + 2 >= size || FText[FPos + 2] <= QLatin1Char(' '))) ||
                   (mySql && c == QLatin1Char('#'))) {
            // A line comment stops before the line break, which is counted above.
            while (FPos < size && FText[FPos] != QLatin1Char('\r') && FText[FPos] != QLatin1Char('\n'))
                ++FPos;
        } else {
            break;
        }
    }
}

// Expects FPos on the opening quote and leaves it after the closing one. The content goes to
// FToken.Name without its quotes and with doubled quotes halved: 'it''s' gives it's.
void TSQLParser::ReadQuoted(QChar quote, bool backslashEscapes)
{
    const int size = static_cast<int>(FText.size());
    const int start = FPos;
    const int startLineBreaks = FLineBreaks;
    const int startLineStart = FLineStart;
    QString value;
    ++FPos;
    for (;;) {
        if (FPos >= size) {
            FLineBreaks = startLineBreaks;
            FLineStart = startLineStart;
            // Next sets the token's Kind before calling, which is what tells a double-quoted name
            // from a string here.
            RaiseAt(quote == QLatin1Char('`') || FToken.Kind == TSQLTokenKind::Identifier
                        ? QStringLiteral("Unterminated quoted name")
                        : QStringLiteral("Unterminated string literal"),
                    start);
        }
        const QChar c = FText[FPos];
        if (c == quote) {
            // Has to be tested before the quote is taken as the closing one.
            if (FPos + 1 < size && FText[FPos + 1] == quote) {
                value += quote;
                FPos += 2;
                continue;
            }
            ++FPos;
            break;
        }
        // Keeps \' from ending the string. The escaped character is taken as it stands, so \n adds
        // the letter n.
        if (backslashEscapes && c == QLatin1Char('\\') && FPos + 1 < size) {
            value += FText[FPos + 1];
            FPos += 2;
            continue;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            SkipLineBreak();
            value += c;
            continue;
        }
        value += c;
        ++FPos;
    }
    FToken.Name = value;
}

void TSQLParser::Next()
{
    // Saved before anything else, since FToken is replaced below. At the end of the text further
    // calls keep giving End.
    FPrevious = std::move(FToken);
    SkipBlanksAndComments();
    const int size = static_cast<int>(FText.size());
    TSQLToken token;
    token.Start = FPos;
    token.LineBreaks = FLineBreaks;
    token.Column = FPos - FLineStart;
    FToken = std::move(token);
    if (FPos >= size) {
        FToken.Kind = TSQLTokenKind::End;
        FToken.End = FPos;
        return;
    }
    const QChar c = FText[FPos];
    const bool mySql = FDialect.MySql;
    if (IsIdentStart(c) || IsDigit(c)) {
        bool number = IsDigit(c);
        // Needs a hex digit after the x: "0x1F" is a number, while "0x" alone falls through and
        // ends up as a name.
        if (number && c == QLatin1Char('0') && FPos + 2 < size &&
            (FText[FPos + 1] == QLatin1Char('x') || FText[FPos + 1] == QLatin1Char('X')) &&
            IsHexDigit(FText[FPos + 2])) {
            FPos += 2;
            while (FPos < size && IsHexDigit(FText[FPos]))
                ++FPos;
        } else if (number) {
            while (FPos < size && IsDigit(FText[FPos]))
                ++FPos;
            // The point belongs to the number only when a digit follows: "1.5" is one token, "1."
            // is a number and a scDot.
            if (FPos + 1 < size && FText[FPos] == QLatin1Char('.') && IsDigit(FText[FPos + 1])) {
                ++FPos;
                while (FPos < size && IsDigit(FText[FPos]))
                    ++FPos;
            }
            if (FPos < size && (FText[FPos] == QLatin1Char('e') || FText[FPos] == QLatin1Char('E'))) {
                // Looks ahead without moving FPos, so a failed exponent costs nothing: "1e+5" is a
                // number, but in "1e+x" the e is left for the name check and the tokens are "1e",
                // "+" and "x".
                int p = FPos + 1;
                if (p < size && (FText[p] == QLatin1Char('+') || FText[p] == QLatin1Char('-')))
                    ++p;
                if (p < size && IsDigit(FText[p])) {
                    FPos = p;
                    while (FPos < size && IsDigit(FText[FPos]))
                        ++FPos;
                }
            }
        }
        // A name may start with digits; letters right after a number make the whole a name.
        if (FPos < size && IsIdentPart(FText[FPos], mySql))
            number = false;
        if (!number)
            while (FPos < size && IsIdentPart(FText[FPos], mySql))
                ++FPos;
        FToken.End = FPos;
        const QString text = FText.mid(FToken.Start, FPos - FToken.Start);
        if (number) {
            FToken.Kind = TSQLTokenKind::Number;
            FToken.Name = text;
            return;
        }
        FToken.Name = text;
        const int keyword = SQLKeywordCode(text);
        // A keyword the dialect does not know stays usable as an ordinary name. Name keeps the
        // user's spelling in both cases.
        if (keyword != 0 && SQLDialectKnows(FDialect, keyword)) {
            FToken.Kind = TSQLTokenKind::Keyword;
            FToken.Code = keyword;
        } else {
            FToken.Kind = TSQLTokenKind::Identifier;
        }
        return;
    }
    // Has to precede the quoted names below: a double quote opens a string in MySQL and a name
    // elsewhere.
    if (c == QLatin1Char('\'') || (c == QLatin1Char('"') && mySql)) {
        FToken.Kind = TSQLTokenKind::String;
        ReadQuoted(c, mySql);
        FToken.End = FPos;
        return;
    }
    if (c == QLatin1Char('`') || c == QLatin1Char('"')) {
        FToken.Kind = TSQLTokenKind::Identifier;
        // Quoted names skip the keyword lookup and never match TokenIsWord, so a column called
        // `case` is not mistaken for the word. A backslash in them is an ordinary character.
        FToken.Quoted = true;
        ReadQuoted(c, false);
        FToken.End = FPos;
        return;
    }
    if (const int code = SymbolCode(c)) {
        FToken.Kind = TSQLTokenKind::Symbol;
        FToken.Code = code;
        FToken.End = ++FPos;
        return;
    }
    // Characters without a code, such as "|", "&" and "-", come one at a time; the writer
    // recognises "||" as two touching Other tokens.
    FToken.Kind = TSQLTokenKind::Other;
    // A surrogate pair is taken whole, so that no token boundary splits a character.
    FPos += (c.isHighSurrogate() && FPos + 1 < size && FText[FPos + 1].isLowSurrogate()) ? 2 : 1;
    FToken.End = FPos;
}

// A word the dialect treats as a keyword has Kind Keyword and fails here; test it with IsKeyword.
bool TokenIsWord(const TSQLToken &t, const char *word)
{
    return t.Kind == TSQLTokenKind::Identifier && !t.Quoted && t.Name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}
