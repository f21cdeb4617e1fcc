#pragma once
// Reading one SELECT statement into the query model and writing a model back as laid-out SQL.
//
// The reader keeps every expression as the text the user wrote and only recognises plain column
// references, which it resolves through the metadata cache; conditions become trees of AND, OR
// and XOR groups. The writer puts one clause keyword per line with indented items, qualifies every
// resolved column and puts a group or condition in parentheses wherever it binds more weakly than
// the operator it stands under. Both work in the dialect the statement carries (TSelect::Dialect).

#include "Exception.h"
#include "QueryStruct.h"

#include <QString>
#include <QStringList>

// Token codes: symbols 1..13, keywords 14..45 and, for MySQL's own words, 46 on. "IN" and
// "INNER" share one code.
enum TSQLCode : int {
    scStar = 1, scEqual, scColon, scComma, scDot, scSlash, scOpen, scClose, scLess, scGreater,
    scExclamation, scCaret, scPlus,
    kwALL = 14, kwAND, kwAS, kwASC, kwBETWEEN, kwBY, kwCONNECT, kwDESC, kwDISTINCT, kwFROM, kwGROUP,
    kwHAVING, kwIN, kwINTERSECT, kwIS, kwJOIN, kwLEFT, kwLIKE, kwMINUS, kwNOT, kwNULL, kwON, kwOR,
    kwORDER, kwOUTER, kwRIGHT, kwSELECT, kwSTART, kwTABLE, kwUNION, kwUNIQUE, kwWHERE,
    kwCROSS, kwNATURAL, kwSTRAIGHT_JOIN, kwUSING, kwLIMIT, kwEXCEPT,
    kwINNER = kwIN,
};

// The text of a keyword or symbol code, upper case ("INNER" for code 26).
QString SQLKeywordText(int code);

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

// Reads text into the given empty statement, in the statement's dialect. Throws ESQLError; the
// model then keeps what was read. A statement that is read is one the writer gives back with the
// same meaning; what the model cannot hold is refused with a positioned error.
void ReadSelect(const QString &text, TSelect &select);

// Each run of blanks and control characters becomes one blank; the last character is kept as is.
QString CollapseBlanks(const QString &text);

QString WriteSelect(const TSelect &select, const QString &lineBreak, const QString &indent);
QString ExpressionText(const TExpression &expression, const TSelect *select);
QString CriterionText(const TCriterion *criterion, const TSelect *select, bool allowNot, bool all,
                      bool parens, const QString &prefix, const QString &step, const QString &lineBreak);
QString JoinKeywordText(const TIntegerArray &codes);

QString IfEmpty(const QString &a, const QString &b);
QString IfThen(bool flag, const QString &a, const QString &b);
QString JoinNonEmpty(const QStringList &list, const QString &separator);
