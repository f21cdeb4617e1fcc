#pragma once
// The SQL tokenizer: turns a statement's text into tokens (symbols, keywords, names, numbers and
// strings) with their positions, skipping blanks and comments, in the statement's dialect.

#include "Exception.h"
#include "SQLDialect.h"
#include "SQLNames.h"

#include <QString>

// A reading error. Its message is "SQL [line, column]: " and the text; both numbers count from 1.
class ESQLError : public Exception {
public:
    ESQLError(const QString &text, int line, int column);
    const QString Text;
    const int Line;
    const int Column;
};

enum class TSQLTokenKind { End, Symbol, Keyword, Identifier, Number, String, Other };

struct TSQLToken {
    TSQLTokenKind Kind = TSQLTokenKind::End;
    int Code = 0;     // symbol or keyword code
    QString Name;     // identifier without its quotes
    int Start = 0;    // offset in the text
    int End = 0;      // offset just after the token
    int LineBreaks = 0; // line breaks before the token (CR LF counts once)
    int Column = 0;   // offset from the start of its line
    bool Quoted = false;

    bool Is(TSQLTokenKind kind, int code) const { return Kind == kind && Code == code; }
    bool IsSymbol(int code) const { return Is(TSQLTokenKind::Symbol, code); }
    bool IsKeyword(int code) const { return Is(TSQLTokenKind::Keyword, code); }
};

// The tokenizer: blanks and comments are skipped, so the reader sees only tokens.
class TSQLParser {
public:
    TSQLParser(QString text, const TSQLDialect &dialect);

    const QString &SourceText() const { return FText; }
    const TSQLToken &Token() const { return FToken; }
    const TSQLToken &Previous() const { return FPrevious; }
    void Next();

    struct TState {
        TSQLToken Token, Previous;
        int Pos, LineBreaks, LineStart;
    };
    TState Save() const { return {FToken, FPrevious, FPos, FLineBreaks, FLineStart}; }
    void Restore(const TState &state);

    // Raises the positioned error for the current token.
    [[noreturn]] void RaiseError(const QString &message) const;
    // Raises it for an earlier token of the text.
    [[noreturn]] void RaiseErrorAt(const TSQLToken &token, const QString &message) const;

private:
    void SkipBlanksAndComments();
    void SkipLineBreak();
    [[noreturn]] void RaiseAt(const QString &message, int start) const;
    void ReadQuoted(QChar quote, bool backslashEscapes);

    QString FText;
    TSQLToken FToken;
    TSQLToken FPrevious;
    int FPos = 0;
    int FLineBreaks = 0;
    int FLineStart = 0;
    TSQLDialect FDialect;
};

// An unquoted identifier spelled as word (given in upper case), in any case.
bool TokenIsWord(const TSQLToken &t, const char *word);
