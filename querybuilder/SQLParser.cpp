/*
 * Turns the text of one SELECT into a TSelect model and writes such a model back as SQL. The
 * tokenizer holds the current and the previous token; TReader moves it forward clause by clause,
 * and select-list names are bound to columns once the FROM list is known. WHERE, HAVING and ON
 * become trees of TCriterion that are normalised after reading, and WHERE conditions between two
 * known columns are marked as joins. WriteSelect rebuilds each clause from the model, so resolved
 * columns are written from their table data while other expressions keep their source text. Both
 * directions consult one shared dialect, which has to be chosen before reading starts.
 */
#include "SQLParser.h"

#include "SQLNames.h"

#include <QHash>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------------------------
// Tables and dialect

namespace {

// The keys are upper case, so a word must be converted before the lookup. A word without an entry
// comes out of Next() as an identifier.
const QHash<QString, int> &KeywordCodes()
{
    static const QHash<QString, int> table = {
        {"ALL", kwALL}, {"AND", kwAND}, {"AS", kwAS}, {"ASC", kwASC}, {"BETWEEN", kwBETWEEN},
        {"BY", kwBY}, {"CONNECT", kwCONNECT}, {"DESC", kwDESC}, {"DISTINCT", kwDISTINCT},
        {"FROM", kwFROM}, {"GROUP", kwGROUP}, {"HAVING", kwHAVING}, {"IN", kwIN}, {"INNER", kwINNER},
        {"INTERSECT", kwINTERSECT}, {"IS", kwIS}, {"JOIN", kwJOIN}, {"LEFT", kwLEFT}, {"LIKE", kwLIKE},
        {"MINUS", kwMINUS}, {"NOT", kwNOT}, {"NULL", kwNULL}, {"ON", kwON}, {"OR", kwOR},
        {"ORDER", kwORDER}, {"OUTER", kwOUTER}, {"RIGHT", kwRIGHT}, {"SELECT", kwSELECT},
        {"START", kwSTART}, {"TABLE", kwTABLE}, {"UNION", kwUNION}, {"UNIQUE", kwUNIQUE},
        {"WHERE", kwWHERE}};
    return table;
}

// Returns 0 for a character that is no symbol; Next() relies on that to fall through to the Other
// kind, as it does for "-" or ";".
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

// One dialect object serves the whole program and has no locking. The tokenizer asks for it again
// at each token, so switching it in the middle of a read would change the rules for the rest of
// the text.
TSQLDialect &MutableDialect()
{
    static TSQLDialect dialect;
    return dialect;
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsIdentStart(QChar c) { return c == QLatin1Char('_') || c.isLetter(); }

// Outside MySQL "#" may stand inside a name, though not start one. In MySQL it opens a line
// comment, so a name has to stop before it.
bool IsIdentPart(QChar c)
{
    if (IsIdentStart(c) || IsDigit(c) || c == QLatin1Char('$'))
        return true;
    return c == QLatin1Char('#') && !SQLDialect().MySql;
}

bool IsHexDigit(QChar c)
{
    return IsDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

const TSQLDialect &SQLDialect() { return MutableDialect(); }

void UseMySqlDialect()
{
    TSQLDialect &dialect = MutableDialect();
    dialect.MySql = true;
    // With an empty mark the writer drops outer-join marks: SimpleText skips empty pieces, and
    // WritesText does not count a mark as text.
    dialect.OuterJoinMark.clear();
    // These codes let ReadFromList accept a join between two tables. kwINNER has the same value as
    // kwIN, so the list cannot tell the two words apart.
    dialect.JoinKeywords = {kwINNER, kwJOIN, kwLEFT, kwOUTER, kwRIGHT};
}

// Assigning a fresh object resets each field, so nothing set by UseMySqlDialect() survives.
void UseGeneralDialect() { MutableDialect() = TSQLDialect(); }

QString SQLKeywordText(int code)
{
    // IN and INNER share code 26, so the table holds two words for it and the search below could
    // return either one. Answering first makes the result fixed, and it is the word that
    // JoinKeywordText needs.
    if (code == kwINNER)
        return QStringLiteral("INNER");
    const auto &table = KeywordCodes();
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it.value() == code)
            return it.key();
    // The characters stand in the order of the enum, starting at scStar = 1: code 4 (scComma)
    // takes index 3, which is ",". A new symbol has to be added at the same place in both.
    static const char symbols[] = "*=:,./()<>!^+";
    if (code >= scStar && code <= scPlus)
        return QString(QLatin1Char(symbols[code - scStar]));
    return QString();
}

// The base class gets the message with its position in front, while Text keeps the bare message.
// Line and column are expected to count from 1, as both raising methods pass them.
ESQLError::ESQLError(const QString &text, int line, int column)
    : Exception(QStringLiteral("SQL [%1, %2]: %3").arg(line).arg(column).arg(text)), Text(text), Line(line),
      Column(column)
{
}

// ---------------------------------------------------------------------------------------------
// Tokenizer

TSQLParser::TSQLParser(QString text) : FText(std::move(text)) { Next(); }

// Puts back the position, the line counters and both tokens together. They depend on each other:
// the reader looks at the previous token to classify the current one, and columns are counted from
// FLineStart. The text itself is not part of the state, so a state fits only the parser that saved
// it.
void TSQLParser::Restore(const TState &state)
{
    FToken = state.Token;
    FPrevious = state.Previous;
    FPos = state.Pos;
    FLineBreaks = state.LineBreaks;
    FLineStart = state.LineStart;
}

// Points at the start of the current token. Its stored line and column count from 0, hence the + 1
// on each.
void TSQLParser::RaiseError(const QString &message) const
{
    throw ESQLError(message, FToken.LineBreaks + 1, FToken.Column + 1);
}

void TSQLParser::RaiseAt(const QString &message, int start) const
{
    // Only used while a token is being scanned: its line is the current one.
    throw ESQLError(message, FLineBreaks + 1, start - FLineStart + 1);
}

// Must be called with FPos on a "\r" or "\n". A "\r\n" pair counts as one break, and FLineStart
// moves behind it so that the next column starts at 0 again.
void TSQLParser::SkipLineBreak()
{
    if (FText[FPos] == QLatin1Char('\r') && FPos + 1 < FText.size() && FText[FPos + 1] == QLatin1Char('\n'))
        ++FPos;
    ++FPos;
    ++FLineBreaks;
    FLineStart = FPos;
}

// Leaves FPos on the first character of a token or at the end of the text. Line breaks inside
// block comments are counted too, so that later errors still name the right line.
void TSQLParser::SkipBlanksAndComments()
{
    const int size = static_cast<int>(FText.size());
    const bool mySql = SQLDialect().MySql;
    while (FPos < size) {
        const QChar c = FText[FPos];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            SkipLineBreak();
        } else if (c <= QLatin1Char(' ')) {
            // Each character up to the space counts as blank, which takes in tabs and other
            // control characters.
            ++FPos;
        } else if (c == QLatin1Char('/') && FPos + 1 < size && FText[FPos + 1] == QLatin1Char('*')) {
            const int start = FPos;
            // Kept because scanning to the end of an unclosed comment moves the line counters.
            // They are put back before the error is raised, so that it names the place where the
            // comment opens.
            const int startLineBreaks = FLineBreaks;
            const int startLineStart = FLineStart;
            FPos += 2;
            for (;;) {
                if (FPos >= size) {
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

// Reads from the opening quote to behind the closing one and leaves the unescaped text in
// FToken.Name. The caller must set FToken.Kind first, since the error message depends on it, and
// sets FToken.End afterwards.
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
            RaiseAt(quote == QLatin1Char('`') || FToken.Kind == TSQLTokenKind::Identifier
                        ? QStringLiteral("Unterminated quoted name")
                        : QStringLiteral("Unterminated string literal"),
                    start);
        }
        const QChar c = FText[FPos];
        // A doubled quote stands for one quote inside the text: 'it''s' gives it's. A single quote
        // ends the token.
        if (c == quote) {
            if (FPos + 1 < size && FText[FPos + 1] == quote) {
                value += quote;
                FPos += 2;
                continue;
            }
            ++FPos;
            break;
        }
        // The character behind a backslash is taken as it stands, so \' does not end the literal
        // and \n gives the letter n. The token's name is therefore not the exact value the server
        // would see; the reader keeps expressions as source text instead.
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

// Moves the current token to FPrevious and scans the next one. At the end of the text it yields
// End again on each further call, so callers that loop must test for End themselves.
void TSQLParser::Next()
{
    FPrevious = FToken;
    SkipBlanksAndComments();
    const int size = static_cast<int>(FText.size());
    TSQLToken token;
    // The position is taken after blanks and comments are skipped, so Start, line and column
    // belong to the token itself. FToken gets them before the scan because ReadQuoted fills in the
    // same token.
    token.Start = FPos;
    token.LineBreaks = FLineBreaks;
    token.Column = FPos - FLineStart;
    FToken = token;
    if (FPos >= size) {
        FToken.Kind = TSQLTokenKind::End;
        FToken.End = FPos;
        return;
    }
    const QChar c = FText[FPos];
    const bool mySql = SQLDialect().MySql;
    if (IsIdentStart(c) || IsDigit(c)) {
        bool number = IsDigit(c);
        // "0x" counts as a hexadecimal prefix only if a hex digit follows. In "0xZ" the digit loop
        // reads the 0, the x then joins on and the whole becomes a name.
        if (number && c == QLatin1Char('0') && FPos + 2 < size &&
            (FText[FPos + 1] == QLatin1Char('x') || FText[FPos + 1] == QLatin1Char('X')) &&
            IsHexDigit(FText[FPos + 2])) {
            FPos += 2;
            while (FPos < size && IsHexDigit(FText[FPos]))
                ++FPos;
        } else if (number) {
            while (FPos < size && IsDigit(FText[FPos]))
                ++FPos;
            // The dot is taken only with a digit behind it, so in "1." the dot stays a symbol of
            // its own.
            if (FPos + 1 < size && FText[FPos] == QLatin1Char('.') && IsDigit(FText[FPos + 1])) {
                ++FPos;
                while (FPos < size && IsDigit(FText[FPos]))
                    ++FPos;
            }
            if (FPos < size && (FText[FPos] == QLatin1Char('e') || FText[FPos] == QLatin1Char('E'))) {
                // Looks ahead before committing to an exponent. "1e+5" is one number; in "1e+" no
                // digit follows, so FPos stays on the "e" and the result is the name "1e" followed
                // by the symbol "+".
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
        if (FPos < size && IsIdentPart(FText[FPos]))
            number = false;
        if (!number)
            while (FPos < size && IsIdentPart(FText[FPos]))
                ++FPos;
        FToken.End = FPos;
        const QString text = FText.mid(token.Start, FPos - token.Start);
        if (number) {
            FToken.Kind = TSQLTokenKind::Number;
            FToken.Name = text;
            return;
        }
        FToken.Name = text;
        // Only unquoted words get here. A quoted name goes through ReadQuoted and stays an
        // identifier, even if it spells a keyword. Name keeps the spelling of the source, since
        // only the lookup uses upper case.
        const auto keyword = KeywordCodes().constFind(text.toUpper());
        if (keyword != KeywordCodes().constEnd()) {
            FToken.Kind = TSQLTokenKind::Keyword;
            FToken.Code = keyword.value();
        } else {
            FToken.Kind = TSQLTokenKind::Identifier;
        }
        return;
    }
    // Double quotes hold a string in MySQL and a quoted name otherwise. Backslash escapes apply to
    // MySQL strings only; in quoted names a backslash is an ordinary character.
    if (c == QLatin1Char('\'') || (c == QLatin1Char('"') && mySql)) {
        FToken.Kind = TSQLTokenKind::String;
        ReadQuoted(c, mySql);
        FToken.End = FPos;
        return;
    }
    if (c == QLatin1Char('`') || c == QLatin1Char('"')) {
        FToken.Kind = TSQLTokenKind::Identifier;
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
    FToken.Kind = TSQLTokenKind::Other;
    // A character outside the basic plane takes two QChar units. Both are consumed together so
    // that no token boundary, and so no piece of copied source text, can split the pair.
    FPos += (c.isHighSurrogate() && FPos + 1 < size && FText[FPos + 1].isLowSurrogate()) ? 2 : 1;
    FToken.End = FPos;
}

// ---------------------------------------------------------------------------------------------
// Reader

namespace {

// HAVING is not among these words, so ReadGroupBy has to test for it separately. End of text
// counts as a clause end, which lets the callers stop there without a check of their own.
bool IsClauseEnd(const TSQLToken &t)
{
    if (t.Kind == TSQLTokenKind::End)
        return true;
    if (t.Kind != TSQLTokenKind::Keyword)
        return false;
    switch (t.Code) {
    case kwCONNECT: case kwGROUP: case kwINTERSECT: case kwMINUS: case kwORDER: case kwSTART:
    case kwUNION: case kwWHERE:
        return true;
    default:
        return false;
    }
}

// A comma is not a condition end and becomes part of the operand being read. The AND that belongs
// to BETWEEN also matches here; ReadSimpleCondition sorts that case out.
bool IsConditionEnd(const TSQLToken &t)
{
    return IsClauseEnd(t) || t.IsSymbol(scClose) || t.IsKeyword(kwAND) || t.IsKeyword(kwOR);
}

// NOT and NULL are included so that "IS NOT NULL" and "NOT IN" are gathered as one operator of
// several tokens.
bool IsOperatorToken(const TSQLToken &t)
{
    if (t.Kind == TSQLTokenKind::Symbol)
        return t.Code == scEqual || t.Code == scLess || t.Code == scGreater || t.Code == scExclamation ||
               t.Code == scCaret;
    if (t.Kind == TSQLTokenKind::Keyword)
        return t.Code == kwBETWEEN || t.Code == kwIN || t.Code == kwIS || t.Code == kwLIKE || t.Code == kwNOT ||
               t.Code == kwNULL;
    return false;
}

bool IsJoinKeyword(const TSQLToken &t)
{
    return t.Kind == TSQLTokenKind::Keyword && SQLDialect().JoinKeywords.contains(t.Code);
}

bool IsIdentifier(const TSQLToken &t) { return t.Kind == TSQLTokenKind::Identifier; }

// One select-list entry as read, before its names can be resolved: the tables come later in the
// text, so Run() keeps these records until the FROM list is complete.
struct TSelectRecord {
    QString Owner, Table, Column, Alias, Text, FunctionName;
    bool IsFunction = false;
    bool IsComplex = false;
};

// Recursive-descent reader that fills the TSelect given to it. The methods share one current token
// and one set of name slots, N. Whoever starts a new expression must call Reset() first and must
// use the slots before the next Reset().
class TReader {
public:
    TReader(const QString &text, TSelect &select) : P(text), S(select) {}
    void Run();

private:
    // Name slots of the expression being read.
    struct TSlots {
        // Names shift to the left at each dot: for a.b.c the slots end as Owner = a, Table = b,
        // Column = c. Complex means that the expression is more than a plain name, so it is kept
        // as source text and not resolved.
        QString Owner, Table, Column;
        int Dots = 0;
        int Depth = 0;
        bool Complex = false;
        bool OuterMark = false;
        int Start = 0;
    };

    const TSQLToken &T() const { return P.Token(); }
    void Next() { P.Next(); }
    [[noreturn]] void Fail(const char *message) const { P.RaiseError(QString::fromLatin1(message)); }
    // N.Start is the start of the current token, so Reset() has to be called after moving to the
    // first token of the expression, not before.
    void Reset() { N = TSlots(); N.Start = T().Start; }
    void Dot(bool insideCondition);
    // The source from start to the end of the last token read, trimmed.
    QString SourceTo(int start, int end) const
    {
        // If no token was read since Reset(), the previous token ends at or before the start and
        // the result is empty.
        return end > start ? P.SourceText().mid(start, end - start).trimmed() : QString();
    }
    QString SourceUpToHere() const { return SourceTo(N.Start, P.Previous().End); }
    void Resolve(TExpression &expression, const QString &owner, const QString &table, const QString &column) const;
    void ResolveSlots(TExpression &expression) const { Resolve(expression, N.Owner, N.Table, N.Column); }

    TSelectRecord ReadSelectEntry(bool first);
    void ReadFromList();
    // Reads the tokens of one GROUP BY or ORDER BY entry into the slots, up to where atEnd
    // says the entry ends; an empty entry is "Missing expression".
    template <class AtEnd>
    void ScanEntry(const AtEnd &atEnd);
    void ReadGroupBy();
    void ReadOrderBy();
    void ResolveColumnNumber(TOrderByItem &entry, double number);
    void ReadConditionRoot(std::unique_ptr<TCriterion> &root);
    void ReadConditions(std::unique_ptr<TCriterion> &root);
    void ReadOneCondition(std::unique_ptr<TCriterion> &node);
    void ReadSimpleCondition(TCriterion &node);
    void Normalise(TCriterion &node);
    void TakeJoinsFromWhere();

    TSQLParser P;
    TSelect &S;
    TSlots N;
    // True if the select list is nothing but "*". ResolveColumnNumber then counts ORDER BY
    // positions over the columns of the FROM tables.
    bool FLoneStar = false;
    // Bounds the recursion in ReadOneCondition, and with it the depth of the trees that Normalise
    // and the writer walk recursively.
    static constexpr int MaxNesting = 200;
    int FNesting = 0;
};

// Shifts the slots by one name. Two dots are the most a column can have (owner.table.column); a
// third one, a dot that does not follow a name, or a dot inside parentheses in a condition makes
// the expression complex.
void TReader::Dot(bool insideCondition)
{
    N.Owner = N.Table;
    N.Table = N.Column;
    N.Column.clear();
    ++N.Dots;
    if (N.Dots > 2 || !IsIdentifier(P.Previous()) || (insideCondition && N.Depth > 0))
        N.Complex = true;
}

// Takes the first FROM entry that fits, so an unqualified column found in two tables binds to the
// earlier one. Without a match the expression keeps its source text and has no column. Only
// entries already in FromList are seen, which is why an ON condition can refer to its own table
// and those before it.
void TReader::Resolve(TExpression &expression, const QString &owner, const QString &table, const QString &column) const
{
    if (column.isEmpty())
        return;
    for (const auto &entry : S.FromList) {
        if (!owner.isEmpty() && owner.compare(entry->Table->Owner, Qt::CaseInsensitive) != 0)
            continue;
        if (!table.isEmpty() && table.compare(entry->Name(), Qt::CaseInsensitive) != 0)
            continue;
        if (TColumn *found = entry->Table->FindColumn(column)) {
            expression.Column = found;
            expression.FromItem = entry.get();
            // The text becomes the column's own name, without the qualifier of the source;
            // ExpressionText builds the qualifier again from FromItem.
            expression.Text = found->Name;
            return;
        }
    }
}

// The order of steps follows the grammar and also the data: FROM is read before select names are
// resolved, and the select list is complete before ORDER BY may refer to it by name or number.
void TReader::Run()
{
    if (!T().IsKeyword(kwSELECT))
        Fail("Missing SELECT keyword");
    Next();
    if (T().IsKeyword(kwALL) || T().IsKeyword(kwDISTINCT) || T().IsKeyword(kwUNIQUE)) {
        // UNIQUE counts as DISTINCT. ALL is accepted and leaves the flag off.
        S.Distinct = !T().IsKeyword(kwALL);
        Next();
    }
    if (T().Kind == TSQLTokenKind::End)
        Fail("Unexpected end of SQL command");

    QVector<TSelectRecord> records;
    for (;;) {
        records.append(ReadSelectEntry(records.isEmpty()));
        if (T().IsKeyword(kwFROM))
            break;
        // ReadSelectEntry returns on a comma or on FROM, or it throws. FROM has been handled
        // above, so the token skipped here is the comma.
        Next(); // ","
        if (T().IsKeyword(kwFROM))
            Fail("Missing expression");
    }
    Next(); // FROM
    ReadFromList();

    FLoneStar = records.size() == 1 && records[0].Owner.isEmpty() && records[0].Table.isEmpty() &&
                records[0].Text == QLatin1String("*");
    for (const TSelectRecord &record : records) {
        auto *item = S.SelectList.Add(std::make_unique<TSelectListItem>());
        item->Alias = record.Alias;
        item->Expression.Text = record.Text;
        if (record.IsFunction)
            item->Expression.Aggregate = record.FunctionName;
        // A lone "*" stays unresolved because it covers all the tables of the query, while Resolve
        // would bind it to a single one. For "count(a)" the record holds the argument's name, so
        // the item gets both the column a and the aggregate.
        if (!record.IsComplex && !FLoneStar)
            Resolve(item->Expression, record.Owner, record.Table, record.Column);
    }

    if (T().IsKeyword(kwWHERE)) {
        Next();
        ReadConditionRoot(S.Where);
        // Has to follow ReadConditionRoot, since a join is recognised by the columns resolved
        // there.
        TakeJoinsFromWhere();
    }
    if (T().IsKeyword(kwCONNECT) || T().IsKeyword(kwSTART))
        Fail("Hierarchical query clause not supported");
    if (T().IsKeyword(kwGROUP)) {
        ReadGroupBy();
        if (T().IsKeyword(kwCONNECT) || T().IsKeyword(kwSTART))
            Fail("Hierarchical query clause not supported");
    }
    if (T().IsKeyword(kwUNION) || T().IsKeyword(kwINTERSECT) || T().IsKeyword(kwMINUS))
        Fail("Set operators (UNION, INTERSECT, MINUS) not supported");
    if (T().IsKeyword(kwORDER))
        ReadOrderBy();
    // Catches whatever the clauses above left unread, such as the extra ")" in "WHERE a = 1)", at
    // which ReadConditions stops.
    if (T().Kind != TSQLTokenKind::End)
        Fail("SQL command not properly ended");
}

// Reads one entry up to the comma or FROM behind it, and its alias with or without AS. An entry
// has one of three results: a plain column name, a function over its argument (name and argument
// kept apart), or a complex expression kept as text.
TSelectRecord TReader::ReadSelectEntry(bool first)
{
    TSelectRecord record;
    Reset();
    bool aliasTaken = false;
    int aliasTextEnd = 0;     // end of the token before the alias
    int aliasPrevStart = -1;  // start of the token before the alias
    bool functionCandidate = false;
    int functionTextStart = 0;
    int firstCloseStart = -1;
    int firstCloseTextEnd = 0; // end of the token before the first ")"
    QString functionName;

    auto atEntryEnd = [&] {
        return N.Depth == 0 && (T().IsSymbol(scComma) || T().IsKeyword(kwAS) || T().IsKeyword(kwFROM));
    };
    bool endedByAs = false;
    while (!atEntryEnd()) {
        const TSQLToken &t = T();
        if (t.Kind == TSQLTokenKind::End)
            Fail("Unexpected end of SQL command");
        const TSQLToken &prev = P.Previous();
        if (IsIdentifier(t)) {
            // A name directly after a name, number, string, ")" or other character cannot continue
            // the expression, so at depth 0 it is taken for an alias. It is accepted as one only
            // if a comma or FROM follows.
            const bool afterValue = IsIdentifier(prev) || prev.Kind == TSQLTokenKind::Number ||
                                    prev.Kind == TSQLTokenKind::String || prev.Kind == TSQLTokenKind::Other ||
                                    prev.IsSymbol(scClose);
            if (afterValue && N.Depth == 0) {
                // Copied before Next(), because t and prev refer to the parser's tokens, which
                // Next() overwrites.
                const QString alias = t.Name;
                const int textEnd = prev.End;
                const int prevStart = prev.Start;
                Next();
                if (T().IsSymbol(scComma) || T().IsKeyword(kwFROM)) {
                    record.Alias = alias;
                    aliasTaken = true;
                    aliasTextEnd = textEnd;
                    aliasPrevStart = prevStart;
                    break;
                }
                N.Complex = true;
                if (T().IsKeyword(kwAS)) {
                    endedByAs = true;
                    break;
                }
                continue; // the token after the dropped alias is read by the rules below
            }
            N.Column = t.Name;
            Next();
            continue;
        }
        if (t.IsSymbol(scStar)) {
            // A "*" means all columns here if it follows a dot, as in "t.*", or occurs in the
            // first entry. In "a * b" as first entry it is taken that way at first, but then b
            // follows instead of FROM and the entry is marked complex.
            if (!N.Complex && (first || (N.Dots > 0 && prev.IsSymbol(scDot)))) {
                N.Column = QStringLiteral("*");
                Next();
                if (T().IsKeyword(kwFROM) || (T().IsSymbol(scComma) && N.Dots >= 1))
                    break;
                N.Complex = true;
                if (T().IsSymbol(scComma) || T().IsKeyword(kwAS))
                    break;
                continue;
            }
            N.Complex = true;
            Next();
            continue;
        }
        if (t.IsSymbol(scDot)) {
            Dot(false);
            Next();
            continue;
        }
        if (t.IsSymbol(scOpen)) {
            // The first "(" right after a plain name may open a function call. The slots collected
            // so far are the function's name, so they are joined with dots and cleared to take the
            // argument's name.
            if (!N.Complex && IsIdentifier(prev) && N.Depth == 0 && !functionCandidate) {
                QStringList parts;
                for (const QString *slot : {&N.Owner, &N.Table, &N.Column})
                    if (!slot->isEmpty())
                        parts << *slot;
                functionName = parts.join(QLatin1Char('.'));
                N.Owner.clear();
                N.Table.clear();
                N.Column.clear();
                N.Dots = 0;
                functionTextStart = t.End;
                functionCandidate = true;
            } else {
                N.Complex = true;
            }
            ++N.Depth;
            Next();
            continue;
        }
        if (t.IsSymbol(scClose)) {
            --N.Depth;
            if (!(N.Depth == 0 && functionCandidate))
                N.Complex = true;
            // Only the first ")" is remembered. Comparing it with the last token of the expression
            // shows later whether the entry consists of a single call.
            if (firstCloseStart < 0) {
                firstCloseStart = t.Start;
                firstCloseTextEnd = prev.End;
            }
            Next();
            continue;
        }
        N.Complex = true;
        Next();
    }
    if (T().IsKeyword(kwAS))
        endedByAs = true;
    // No token was consumed, as in "SELECT AS x".
    if (T().Start == N.Start)
        Fail("Missing expression"); // nothing before AS: it would be written as an empty line
    if (P.Previous().IsSymbol(scDot))
        N.Complex = true;

    // A call followed by its alias, with or without AS, is the function over its argument.
    const int beforeEndStart = aliasTaken ? aliasPrevStart : P.Previous().Start;
    // The entry is a plain call only if its first ")" is also its last token. "count(x) c" passes
    // and gives the name count and the text x. "f(g(x))" fails because the first ")" closes g, and
    // "f(x) + 1" fails because it ends in 1; both keep their whole text.
    record.IsFunction = functionCandidate && firstCloseStart >= 0 && beforeEndStart == firstCloseStart;
    if (record.IsFunction) {
        record.Text = SourceTo(functionTextStart, firstCloseTextEnd);
        record.FunctionName = functionName;
    } else {
        record.Text = SourceTo(N.Start, aliasTaken ? aliasTextEnd : P.Previous().End);
        // A call that is no plain function keeps its whole text; its argument is no column.
        if (functionCandidate)
            N.Complex = true;
    }
    record.Owner = N.Owner;
    record.Table = N.Table;
    record.Column = N.Column;
    record.IsComplex = N.Complex;

    if (endedByAs) {
        Next();
        if (IsIdentifier(T())) {
            record.Alias = T().Name;
            Next();
        }
        if (!T().IsSymbol(scComma) && !T().IsKeyword(kwFROM))
            Fail("FROM keyword not found where expected");
    }
    return record;
}

// Reads tables, subqueries and joins up to the clause behind them. Each table must be known to
// S.MetaData; without metadata the first table is already refused as invalid.
void TReader::ReadFromList()
{
    // The join words read between two tables belong to the second one, so they wait here until its
    // entry exists. After a comma the list is empty, which the writer turns back into a comma.
    TIntegerArray pending;
    for (;;) {
        QString owner, name, alias, derived;
        bool isDerived = false;
        if (IsIdentifier(T())) {
            name = T().Name;
            Next();
            if (T().IsSymbol(scDot)) {
                Next();
                if (!IsIdentifier(T()))
                    Fail("Invalid table name");
                owner = name;
                name = T().Name;
                Next();
            }
        } else if (T().IsSymbol(scOpen)) {
            // A subquery is not parsed but kept as source text between its parentheses. Counting
            // depth finds the matching ")"; brackets inside string literals do not disturb it,
            // since a literal is one token.
            const int start = T().End;
            int depth = 1;
            Next();
            for (;;) {
                if (T().Kind == TSQLTokenKind::End)
                    Fail("Unexpected end of SQL command");
                if (T().IsSymbol(scOpen))
                    ++depth;
                else if (T().IsSymbol(scClose) && --depth == 0)
                    break;
                Next();
            }
            derived = SourceTo(start, P.Previous().End);
            isDerived = true;
            Next();
        } else if (T().IsKeyword(kwTABLE)) {
            Fail("Table collection expression not supported");
        } else {
            Fail("Invalid table name");
        }
        if (IsIdentifier(T())) {
            alias = T().Name;
            Next();
        }
        TDataTable *table = nullptr;
        if (S.MetaData)
            table = isDerived ? S.MetaData->GetSubqueryTable(derived) : S.MetaData->GetTable(owner, name);
        if (!table)
            Fail("Invalid table name");
        // The entry is added before its ON condition is read, so that columns of this table can be
        // resolved in it.
        auto *entry = S.FromList.Add(std::make_unique<TFromListItem>(alias, table));
        entry->JoinKeywords = pending;
        pending.clear();

        if (T().IsKeyword(kwON)) {
            Next();
            ReadConditionRoot(entry->OnCriterion);
            // JoinCriteria only borrows this pointer. The condition stays owned by the entry's
            // OnCriterion tree, so removing it there would leave the list pointing at a destroyed
            // object.
            if (entry->OnCriterion->Children.Count() > 0)
                S.JoinCriteria.append(entry->OnCriterion->Children[0]);
        }
        if (T().IsSymbol(scComma)) {
            Next();
            continue;
        }
        if (IsJoinKeyword(T())) {
            // A join may take several words: LEFT OUTER JOIN stores three codes. The loop then
            // goes back to the top, where a table has to follow.
            while (IsJoinKeyword(T())) {
                pending.append(T().Code);
                Next();
            }
            continue;
        }
        if (!IsClauseEnd(T()))
            Fail("Invalid table name");
        return;
    }
}

// Works with the slots that the caller has reset. The depth goes down at each ")" without a check,
// so in "GROUP BY a)" it becomes -1, atEnd does not hold and the end of the text raises the error.
template <class AtEnd>
void TReader::ScanEntry(const AtEnd &atEnd)
{
    while (!atEnd()) {
        const TSQLToken &t = T();
        if (t.Kind == TSQLTokenKind::End)
            Fail("Unexpected end of SQL command");
        if (IsIdentifier(t)) {
            if (IsIdentifier(P.Previous()))
                N.Complex = true;
            N.Column = t.Name;
        } else if (t.IsSymbol(scDot)) {
            Dot(false);
        } else {
            if (t.IsSymbol(scOpen))
                ++N.Depth;
            else if (t.IsSymbol(scClose))
                --N.Depth;
            N.Complex = true;
        }
        Next();
    }
    // Compares with the start set by Reset(), not with the token at entry. ReadOrderBy may have
    // consumed a leading number by then, and "ORDER BY 1" must not count as empty.
    if (T().Start == N.Start)
        Fail("Missing expression");
    if (P.Previous().IsSymbol(scDot))
        N.Complex = true;
}

// Reads HAVING as well, since it is accepted only behind a GROUP BY list. Each entry keeps its
// source text unless it is a plain name that resolves to a column.
void TReader::ReadGroupBy()
{
    Next();
    if (!T().IsKeyword(kwBY))
        Fail("Missing BY keyword");
    Next();
    for (;;) {
        Reset();
        ScanEntry([&] {
            return N.Depth == 0 && (T().IsSymbol(scComma) || T().IsKeyword(kwHAVING) || IsClauseEnd(T()));
        });
        auto *expression = S.GroupBy.Add(std::make_unique<TExpression>());
        expression->Text = SourceUpToHere();
        if (!N.Complex)
            ResolveSlots(*expression);
        if (!T().IsSymbol(scComma))
            break;
        Next();
        // ScanEntry would report the empty entry too; testing here ties the error to the token
        // right after the comma.
        if (T().IsKeyword(kwHAVING) || IsClauseEnd(T()))
            Fail("Missing expression");
    }
    if (T().IsKeyword(kwHAVING)) {
        Next();
        ReadConditionRoot(S.Having);
    }
}

// Must run after the select list is filled. An entry can be the position of a select item, the
// name of one, a table column or any other expression, and it is tried in that order.
void TReader::ReadOrderBy()
{
    Next();
    if (!T().IsKeyword(kwBY))
        Fail("Missing BY keyword");
    Next();
    for (;;) {
        Reset();
        auto atEntryEnd = [&] {
            return N.Depth == 0 && (T().IsSymbol(scComma) || T().IsKeyword(kwASC) || T().IsKeyword(kwDESC) ||
                                    IsClauseEnd(T()));
        };
        std::optional<double> number;
        if (T().Kind == TSQLTokenKind::Number) {
            bool ok = false;
            const double value = T().Name.toDouble(&ok);
            number = ok ? value : 0.0;
            Next();
        }
        // If more follows the number, as in "1 + a", the "+" marks the entry complex. It then
        // stays text and the number is not used as a position.
        ScanEntry(atEntryEnd);
        const QString text = SourceUpToHere();
        // The positioned error of a bad number points at the token after the entry.
        auto entry = std::make_unique<TOrderByItem>();
        entry->Expression.Text = text;
        if (T().IsKeyword(kwASC) || T().IsKeyword(kwDESC)) {
            entry->Descending = T().IsKeyword(kwDESC);
            Next();
        }
        TOrderByItem *added = S.OrderBy.Add(std::move(entry));
        if (!N.Complex) {
            if (number) {
                ResolveColumnNumber(*added, *number);
            } else if (N.Owner.isEmpty() && N.Table.isEmpty()) {
                // An unqualified name is looked up in the select list first, so a select item
                // takes precedence over a table column of the same name.
                if (TSelectListItem *item = S.FindSelectItem(N.Column)) {
                    added->SetSelectItem(item);
                } else {
                    ResolveSlots(added->Expression);
                    S.LinkSelectItem(added);
                }
            } else {
                ResolveSlots(added->Expression);
                S.LinkSelectItem(added);
            }
        }
        if (!T().IsSymbol(scComma))
            break;
        Next();
        if (IsClauseEnd(T()))
            Fail("Missing expression");
    }
}

// Translates an ORDER BY position into a column or a select item. The column at index 0 of a table
// stands for "*", so a table has ColumnCount() - 1 real columns, numbered from 1. PositionNumber
// does the reverse when writing.
void TReader::ResolveColumnNumber(TOrderByItem &entry, double number)
{
    const char *message = "ORDER BY item must be the number of a SELECT-list expression";
    // Written as a negated comparison so that a NaN is refused as well. The upper bound has to be
    // tested before the cast, because converting a double outside the range of int is undefined.
    if (!(number >= 1.0) || number > static_cast<double>(std::numeric_limits<int>::max()))
        Fail(message);
    int n = static_cast<int>(std::trunc(number));
    if (FLoneStar) {
        for (const auto &from : S.FromList) {
            const int real = from->Table->ColumnCount() - 1;
            // With two tables of 3 and 4 real columns, position 5 passes the first table, leaves n
            // = 2 and selects the second column of the second table.
            if (n <= real) {
                entry.Expression.Column = from->Table->GetColumn(n);
                entry.Expression.FromItem = from.get();
                return;
            }
            n -= real;
        }
        Fail(message);
    }
    for (const auto &item : S.SelectList) {
        const TColumn *column = item->Expression.Column;
        // An item such as "a.*" takes as many positions as its table has real columns. In "a.*, x"
        // with 3 columns in a, position 4 leaves n = 1 and ends at x.
        if (column && column->Index() == 0) {
            const int real = column->Table->ColumnCount() - 1;
            if (n <= real) {
                entry.Expression.Column = column->Table->GetColumn(n);
                entry.Expression.FromItem = item->Expression.FromItem;
                return;
            }
            n -= real;
        } else {
            if (n == 1) {
                entry.SetSelectItem(item.get());
                return;
            }
            --n;
        }
    }
    Fail(message);
}

// A condition list after WHERE, HAVING or ON, read into a fresh root and normalised.
void TReader::ReadConditionRoot(std::unique_ptr<TCriterion> &root)
{
    // After this test ReadConditions finds at least one condition or throws, so the new root has a
    // child when this method returns.
    if (IsConditionEnd(T()))
        Fail("Missing expression");
    root = std::make_unique<TCriterion>();
    ReadConditions(root);
    Normalise(*root);
}

// Builds the tree with AND binding tighter than OR, without recursion for the two operators. The
// current node is either the root or the last AND group under an OR root. For "a AND b OR c AND d"
// the result is OR(AND(a, b), AND(c, d)). A single condition leaves the root simple with one
// child.
void TReader::ReadConditions(std::unique_ptr<TCriterion> &root)
{
    TCriterion *current = root.get();
    for (;;) {
        auto node = std::make_unique<TCriterion>();
        try {
            ReadOneCondition(node);
        } catch (...) {
            current->Children.Add(std::move(node)); // the tree stays owned by the model
            throw;
        }
        if (T().IsKeyword(kwAND)) {
            if (current->Kind == TCriterion::KindSimple) {
                current->Kind = TCriterion::KindAnd;
            } else if (current->Kind == TCriterion::KindOr) {
                // An AND after an OR opens a group of its own: in "a OR b AND c" the group takes b
                // now and c in the next round. A node of kind OR is the root here, so adding to
                // root is the same as adding to current.
                auto group = std::make_unique<TCriterion>();
                group->Kind = TCriterion::KindAnd;
                current = root->Children.Add(std::move(group));
            }
            current->Children.Add(std::move(node));
        } else if (T().IsKeyword(kwOR)) {
            if (current->Kind == TCriterion::KindSimple) {
                current->Kind = TCriterion::KindOr;
                current->Children.Add(std::move(node));
            } else if (current->Kind == TCriterion::KindAnd && current == root.get()) {
                current->Children.Add(std::move(node));
                // The first OR behind an AND list moves that list one level down under a new OR
                // root. root is a reference to the caller's pointer, so the caller gets the new
                // node.
                auto newRoot = std::make_unique<TCriterion>();
                newRoot->Kind = TCriterion::KindOr;
                newRoot->Children.Add(std::move(root));
                root = std::move(newRoot);
                current = root.get();
            } else if (current->Kind == TCriterion::KindAnd) {
                current->Children.Add(std::move(node));
                // An inner AND group ends at OR, so the next condition belongs to the OR root
                // again.
                current = root.get();
            } else {
                current->Children.Add(std::move(node));
            }
        } else {
            // ")" or the end of the clause
            current->Children.Add(std::move(node));
            return;
        }
        Next();
        // AND or OR has to be followed by a condition; this refuses "a AND" and "a AND OR b".
        if (IsConditionEnd(T()))
            Fail("Missing expression");
    }
}

// Reads one condition or one parenthesised list into node. The node is passed as a pointer by
// reference because both ReadConditions and the second attempt below may replace the object.
void TReader::ReadOneCondition(std::unique_ptr<TCriterion> &node)
{
    bool negated = false;
    // NOT words cancel in pairs, so "NOT NOT a" is stored as a without negation.
    while (T().IsKeyword(kwNOT)) {
        negated = !negated;
        Next();
        if (IsConditionEnd(T()))
            Fail("Missing expression");
    }
    if (T().IsSymbol(scOpen)) {
        // Each level of parentheses is one level of recursion here and in the writer.
        if (FNesting >= MaxNesting)
            Fail("Conditions nested too deeply");
        // Lowers the counter on each way out, including an exception, so that only open
        // parentheses are counted.
        struct TLevel {
            int &Nesting;
            explicit TLevel(int &nesting) : Nesting(++nesting) {}
            ~TLevel() { --Nesting; }
        } level(FNesting);
        // What a "(" opens is known only after its ")". The content is read as conditions first;
        // if something other than a condition end follows, the parser goes back to this state and
        // reads the same text again as an operand.
        const TSQLParser::TState atOpen = P.Save();
        Next();
        if (IsConditionEnd(T()))
            Fail("Missing expression");
        ReadConditions(node);
        if (!T().IsSymbol(scClose))
            Fail("Missing right parenthesis");
        Next();
        if (!IsConditionEnd(T())) {
            // The parentheses held an operand such as (a + b) > 5: read the whole as one condition.
            node = std::make_unique<TCriterion>();
            P.Restore(atOpen);
            ReadSimpleCondition(*node);
        }
    } else {
        ReadSimpleCondition(*node);
    }
    // Set last, since node may be a different object by now than the one passed in.
    node->Negated = negated;
}

// Splits one condition into left side, operator and right side in a single pass. The operator is
// the run of operator tokens at depth 0 behind the left side; operator tokens met on the right
// side are part of its text.
void TReader::ReadSimpleCondition(TCriterion &node)
{
    enum { LeftSide, OperatorPart, RightSide } phase = LeftSide;
    Reset();
    int operatorStart = 0;
    bool betweenPending = false;
    for (;;) {
        const TSQLToken &t = T();
        // An AND normally ends the condition. In "x BETWEEN 1 AND 5" betweenPending lets the first
        // AND through once, so the right side becomes "1 AND 5"; a second AND ends the condition
        // as usual.
        if (N.Depth == 0 && IsConditionEnd(t)) {
            if (!(betweenPending && t.IsKeyword(kwAND) && phase == RightSide))
                break;
            betweenPending = false; // the AND of BETWEEN belongs to the condition
        } else if (t.Kind == TSQLTokenKind::End) {
            Fail("Unexpected end of SQL command");
        }
        if (phase != RightSide && N.Depth == 0 && IsOperatorToken(t)) {
            // Only the first operator token closes the left side. Further ones, like NOT and NULL
            // in "IS NOT NULL", just extend the operator, whose text is cut from the source later.
            if (phase == LeftSide) {
                node.Left.Text = SourceUpToHere();
                if (!N.Complex)
                    ResolveSlots(node.Left);
                node.LeftOuterMark = N.OuterMark && !N.Complex;
                operatorStart = t.Start;
                phase = OperatorPart;
            }
            if (t.IsKeyword(kwBETWEEN))
                betweenPending = true;
            Next();
            continue;
        }
        if (phase == OperatorPart) {
            // This token is the first that is no operator, so the operator ends with the previous
            // token. The slots start afresh for the right side, and the token itself is then
            // handled by the code below.
            node.Operator = SourceTo(operatorStart, P.Previous().End);
            phase = RightSide;
            Reset();
        }
        const TSQLToken &prev = P.Previous();
        if (IsIdentifier(t)) {
            if (IsIdentifier(prev) || N.Depth > 0)
                N.Complex = true;
            N.Column = t.Name;
        } else if (t.IsSymbol(scDot)) {
            Dot(true);
        } else if (t.IsSymbol(scOpen)) {
            // A "(" straight after a name is let through because it may begin the outer-join mark
            // "(+)". For "a.x(+)" the "+" must follow the "(" and the ")" must follow the "+"; in
            // a call like "f(x)" the name inside the parentheses makes the side complex.
            if (!(IsIdentifier(prev) && N.Depth == 0))
                N.Complex = true;
            ++N.Depth;
        } else if (t.IsSymbol(scPlus)) {
            if (!prev.IsSymbol(scOpen))
                N.Complex = true;
        } else if (t.IsSymbol(scClose)) {
            --N.Depth;
            if (prev.IsSymbol(scPlus) && N.Depth == 0)
                N.OuterMark = true;
            else
                N.Complex = true;
        } else {
            N.Complex = true;
        }
        Next();
    }
    if (P.Previous().IsSymbol(scDot))
        N.Complex = true;
    switch (phase) {
    case LeftSide:
        // No operator: the whole text is the right side.
        node.Right.Text = SourceUpToHere();
        break;
    case OperatorPart:
        // An operator without a right side is complete only if it ends in NULL, as in "IS NULL".
        // "a =" is refused.
        if (!P.Previous().IsKeyword(kwNULL))
            Fail("Missing expression");
        node.Operator = SourceTo(operatorStart, P.Previous().End);
        break;
    case RightSide:
        node.Right.Text = SourceUpToHere();
        if (!N.Complex)
            ResolveSlots(node.Right);
        node.RightOuterMark = N.OuterMark && !N.Complex;
        break;
    }
}

// Simplifies a tree from the leaves upwards without changing its meaning. Children are done first,
// so that the two steps below see groups already in their final form.
void TReader::Normalise(TCriterion &node)
{
    for (const auto &child : node.Children)
        if (child->Children.Count() > 0)
            Normalise(*child);
    TCriteria &children = node.Children;
    if (children.Count() == 0)
        return;
    bool allNegated = true;
    for (const auto &child : children)
        allNegated = allNegated && child->Negated;
    // If each child is negated, the negation moves to the group and AND and OR change places: "NOT
    // a AND NOT b" becomes "NOT (a OR b)". With a single child the kind stays simple and only the
    // NOT moves up.
    if (allNegated) {
        for (int i = 0; i < children.Count(); ++i) {
            TCriterion *child = children[i];
            child->Negated = false;
            // With its negation gone, a child that only wraps one other node adds nothing, so the
            // inner node takes its place.
            if (child->Children.Count() == 1)
                children.SetItem(i, child->Children.Extract(0));
        }
        if (node.Kind == TCriterion::KindAnd)
            node.Kind = TCriterion::KindOr;
        else if (node.Kind == TCriterion::KindOr)
            node.Kind = TCriterion::KindAnd;
        node.Negated = !node.Negated;
    }
    for (int i = 0; i < children.Count();) {
        TCriterion *child = children[i];
        // A group of the same kind without negation is dissolved into its parent, so "a AND (b AND
        // c)" becomes three children of one AND. A negated group has to stay, because its NOT
        // covers the whole group.
        if (child->Kind == node.Kind && !child->Negated && child->Children.Count() > 0) {
            std::unique_ptr<TCriterion> group = children.Extract(i);
            const int count = group->Children.Count();
            // Taking child 0 each time and inserting at i + k keeps the order. A group of 2 at
            // index 1 lands at 1 and 2, and i goes on to 3, since those children are already
            // normalised.
            for (int k = 0; k < count; ++k)
                children.Insert(i + k, group->Children.Extract(0));
            i += count;
        } else {
            ++i;
        }
    }
}

// Finds the conditions between two resolved columns and lists them in JoinCriteria. They are
// marked hidden but stay in the WHERE tree, which still owns them and from which WriteSelect
// writes them.
void TReader::TakeJoinsFromWhere()
{
    if (!S.Where)
        return;
    TCriterion *node = S.Where.get();
    TCriterion *parent = nullptr;
    bool negated = node->Negated;
    // Goes down through nodes that hold just one child, as for a WHERE with a single condition.
    // Each NOT on the way flips the overall sense, which decides below how the group is treated.
    while (node->Children.Count() == 1) {
        parent = node;
        node = node->Children[0];
        if (node->Negated)
            negated = !negated;
    }
    auto isJoin = [](const TCriterion *c) {
        return c->Children.Count() == 0 && c->Left.Column && c->Right.Column;
    };
    if (node->Children.Count() == 0) {
        if (isJoin(node)) {
            S.JoinCriteria.append(node);
            node->Hidden = true;
            if (parent)
                parent->Kind = TCriterion::KindAnd;
        }
    } else if ((node->Kind == TCriterion::KindAnd && !negated) || (node->Kind == TCriterion::KindOr && negated)) {
        // Only conditions that must all hold can serve as joins. That is an AND group, or an OR
        // group under NOT, since "NOT (a OR b)" requires both to fail. In any other group a
        // condition is just one alternative, so nothing is taken.
        for (const auto &child : node->Children) {
            TCriterion *effective = child->GetEffective();
            if (isJoin(effective)) {
                S.JoinCriteria.append(effective);
                child->Hidden = true;
            }
        }
    }
    // The tree read so far becomes the only child of a hidden AND root. Moving the pointer leaves
    // the nodes where they are, so the pointers in JoinCriteria stay valid.
    auto root = std::make_unique<TCriterion>();
    root->Kind = TCriterion::KindAnd;
    root->Hidden = true;
    root->Children.Add(std::move(S.Where));
    S.Where = std::move(root);
}

} // namespace

// Adds to the given model and clears nothing, so select should be empty and have its MetaData set.
// On an ESQLError it keeps what was read up to that point.
void ReadSelect(const QString &text, TSelect &select)
{
    TReader reader(text, select);
    reader.Run();
}

// Runs of blanks, tabs and line breaks become one space. The last character is copied as it
// stands, so the loop stops one short of it, and an empty text has to return first because back()
// needs a character.
QString CollapseBlanks(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    bool inBlanks = false;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] <= QLatin1Char(' ')) {
            if (!inBlanks)
                result += QLatin1Char(' ');
            inBlanks = true;
        } else {
            result += text[i];
            inBlanks = false;
        }
    }
    result += text.back();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Writer

QString IfEmpty(const QString &a, const QString &b) { return a.isEmpty() ? b : a; }
QString IfThen(bool flag, const QString &a, const QString &b) { return flag ? a : b; }

// Lets callers list optional parts, such as an owner or a WHERE clause, without leaving a stray
// separator where one is missing.
QString JoinNonEmpty(const QStringList &list, const QString &separator)
{
    QStringList parts;
    for (const QString &text : list)
        if (!text.isEmpty())
            parts << text;
    return parts.join(separator);
}

namespace {

QString DefaultOwner(const TSelect *select)
{
    return select && select->MetaData ? select->MetaData->GetDefaultOwner() : QString();
}

// An owner equal to the default one is left out. Only the table's owner is converted to upper
// case, so defaultOwner has to be in upper case to match.
QString OwnerPart(const TDataTable *table, const QString &defaultOwner)
{
    if (table->Owner.isEmpty() || table->Owner.toUpper() == defaultOwner)
        return QString();
    return SQLQuoteName(table->Owner);
}

} // namespace

// Each word gets a space in front, so the result, such as " LEFT OUTER JOIN", can be appended
// directly to the table before it.
QString JoinKeywordText(const TIntegerArray &codes)
{
    QString text;
    for (int code : codes)
        text += QLatin1Char(' ') + SQLKeywordText(code);
    return text;
}

// A resolved column is written from the model, so a changed alias shows up in each place that uses
// it; Text counts only for expressions without a column. An alias replaces both owner and table
// name. A derived table without an alias has no name to put in front, so the column stands alone.
QString ExpressionText(const TExpression &expression, const TSelect *select)
{
    QString text = expression.Text;
    if (const TColumn *column = expression.Column) {
        const TFromListItem *from = expression.FromItem;
        const QString alias = from ? from->Alias : QString();
        const TDataTable *table = from ? from->Table : column->Table;
        const QString owner =
            alias.isEmpty() && !table->Owner.isEmpty() ? OwnerPart(table, DefaultOwner(select)) : QString();
        QString tablePart;
        if (!alias.isEmpty())
            tablePart = SQLQuoteName(alias);
        else if (table->Kind != TDataTable::KindDerived)
            tablePart = SQLQuoteName(table->Name);
        text = JoinNonEmpty({owner, tablePart, SQLQuoteName(column->Name)}, QStringLiteral("."));
    }
    if (!expression.Aggregate.isEmpty())
        text = expression.Aggregate + QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}

namespace {

bool WritesText(const TCriterion *node, bool all);

// The children that write text: a condition added in the grid but never filled in writes nothing,
// so that it can neither leave a dangling AND nor a lone NOT behind.
QVector<const TCriterion *> WrittenChildren(const TCriterion *criterion, bool all)
{
    QVector<const TCriterion *> children;
    for (const auto &child : criterion->Children)
        if ((all || !child->Hidden) && WritesText(child.get(), all))
            children.append(child.get());
    return children;
}

// Also counts children that write nothing, unlike WrittenChildren. NodeText compares the two to
// tell a group with one child from a group in which only one child is left to write.
int VisibleOrAll(const TCriterion *criterion, bool all)
{
    return all ? criterion->Children.Count() : VisibleCount(criterion->Children);
}

// Empty pieces drop out together with their space, so a condition without an operator is just its
// right side.
QString SimpleText(const TCriterion *criterion, const TSelect *select)
{
    const QString &mark = SQLDialect().OuterJoinMark;
    return JoinNonEmpty({ExpressionText(criterion->Left, select), criterion->LeftOuterMark ? mark : QString(),
                         criterion->Operator, ExpressionText(criterion->Right, select),
                         criterion->RightOuterMark ? mark : QString()},
                        QStringLiteral(" "));
}

// Has to agree with SimpleText about what produces text. If it reported a node that writes
// nothing, NodeText would put an AND or OR next to an empty string.
bool WritesText(const TCriterion *node, bool all)
{
    for (const auto &child : node->Children)
        if ((all || !child->Hidden) && WritesText(child.get(), all))
            return true;
    auto written = [](const TExpression &e) { return !e.Text.isEmpty() || e.Column || !e.Aggregate.isEmpty(); };
    const bool marks = (node->LeftOuterMark || node->RightOuterMark) && !SQLDialect().OuterJoinMark.isEmpty();
    return written(node->Left) || written(node->Right) || !node->Operator.isEmpty() || marks;
}

// Takes the negation as a parameter instead of reading it from the node, so that a NOT can be
// handed down to a lone child group. prefix is the indentation of this level, step is what one
// more level adds, and lineBreak may be empty for text on one line.
QString NodeText(const TCriterion *criterion, bool negated, const TSelect *select, bool allowNot, bool all,
                 bool parens, const QString &prefix, const QString &step, const QString &lineBreak)
{
    const QVector<const TCriterion *> children = WrittenChildren(criterion, all);
    const int n = static_cast<int>(children.size());
    const bool writeNot = negated && allowNot;
    const QString head = writeNot ? QStringLiteral("NOT ") : QString();
    if (n == 0) {
        const QString text = SimpleText(criterion, select);
        return text.isEmpty() ? QString() : head + text;
    }
    // NOT over a lone group of several conditions is written as that group negated: without the
    // parentheses NOT would bind to its first condition only.
    if (writeNot && n == 1 && !children[0]->Negated && WrittenChildren(children[0], all).size() > 1)
        return NodeText(children[0], true, select, allowNot, all, parens, prefix, step, lineBreak);
    // A group whose other children write nothing stands for its one written child.
    if (n == 1 && VisibleOrAll(criterion, all) > 1)
        return head + CriterionText(children[0], select, true, all, writeNot || parens, prefix, step, lineBreak);
    // An AND group inside an OR needs no parentheses, since AND binds tighter; an OR group gets
    // them where the caller asks. A negated group of several conditions has them in any case,
    // because NOT would otherwise apply to the first one only.
    const bool withParens = (negated && n > 1) || (parens && (criterion->Kind == TCriterion::KindOr || n == 1));
    const QString childPrefix = withParens ? prefix + step : prefix;
    QStringList texts;
    for (const TCriterion *child : children)
        texts << CriterionText(child, select, true, all, !withParens, childPrefix, step, lineBreak);
    QString connective;
    if (criterion->Kind == TCriterion::KindAnd)
        connective = QStringLiteral("AND");
    else if (criterion->Kind == TCriterion::KindOr)
        connective = QStringLiteral("OR");
    const QString breakText = lineBreak + childPrefix;
    // The connective ends a line and the next condition starts the following one. With neither
    // line break nor indentation the joiner is simply " AND " or " OR ".
    const QString joiner = QLatin1Char(' ') + connective + IfEmpty(breakText, QStringLiteral(" "));
    const QString body = texts.join(joiner);
    if (!withParens)
        return head + body;
    QString open = QStringLiteral("(");
    // The "(" takes the place of one blank of the indentation, so the first condition lines up
    // with those below: with a step of four blanks it is followed by three. After "NOT (" the
    // first condition goes on a line of its own instead.
    if (n > 1) {
        if (writeNot)
            open += breakText;
        else if (!step.isEmpty() && step[0] == QLatin1Char(' '))
            open += step.mid(1);
        else if (step.isEmpty())
            open += breakText;
    }
    // Several conditions put the ")" on its own line at the outer indentation; a single one keeps
    // it on the same line.
    const QString close = (n > 1 ? lineBreak + prefix : QString()) + QLatin1Char(')');
    return head + open + body + close;
}

} // namespace

// The entry point for a whole tree and for each child. A hidden node yields an empty text unless
// all is set, which WriteSelect uses for WHERE and ON.
QString CriterionText(const TCriterion *criterion, const TSelect *select, bool allowNot, bool all, bool parens,
                      const QString &prefix, const QString &step, const QString &lineBreak)
{
    if (!criterion || (!all && criterion->Hidden))
        return QString();
    return NodeText(criterion, criterion->Negated, select, allowNot, all, parens, prefix, step, lineBreak);
}

namespace {

// A root with one child and no negation is only a container, so its child is written directly;
// otherwise the lone child would get needless parentheses when parens is set. The keyword is left
// out if nothing is written behind it.
QString ConditionClause(const QString &keyword, const TCriterion *root, const TSelect &select, bool all,
                        bool parens, const QString &separator, const QString &lineBreak, const QString &indent)
{
    if (!root)
        return QString();
    const TCriterion *top = root;
    if (root->Children.Count() == 1 && !root->Negated)
        top = root->Children[0];
    const QString text = CriterionText(top, &select, true, all, parens, indent, indent, lineBreak);
    return text.isEmpty() ? QString() : keyword + separator + indent + text;
}

// Counts the output columns in front of an item, as ResolveColumnNumber does in reverse. For "a.*,
// count(x)" with 3 real columns in a, count(x) is the second item; a adds 4 - 1 - 1 = 2, which
// gives position 4.
int PositionNumber(const TSelect &select, const TSelectListItem *item)
{
    int position = select.SelectList.IndexOf(item) + 1;
    for (const auto &earlier : select.SelectList) {
        if (earlier.get() == item)
            break;
        const TColumn *column = earlier->Expression.Column;
        if (column && column->Index() == 0)
            position += column->Table->ColumnCount() - 1 - 1;
    }
    return position;
}

} // namespace

// Builds the whole statement from the model, with each clause as one string that may be empty.
// With an empty lineBreak the separator is a space and the statement stays on one line.
QString WriteSelect(const TSelect &select, const QString &lineBreak, const QString &indent)
{
    const QString separator = IfEmpty(lineBreak, QStringLiteral(" "));
    const QString defaultOwner = DefaultOwner(&select);

    QString fromText;
    for (int i = 0; i < select.FromList.Count(); ++i) {
        const TFromListItem *entry = select.FromList[i];
        const TDataTable *table = entry->Table;
        // For a derived table Name is written as the text of the subquery, so it goes between
        // parentheses and is not quoted. It has no owner either.
        const QString tablePart = table->Kind == TDataTable::KindDerived
                                      ? QLatin1Char('(') + table->Name + QLatin1Char(')')
                                      : SQLQuoteName(table->Name);
        QString name = JoinNonEmpty({table->Kind == TDataTable::KindDerived ? QString() : OwnerPart(table, defaultOwner),
                                     tablePart},
                                    QStringLiteral("."));
        if (!entry->Alias.isEmpty())
            name += QLatin1Char(' ') + SQLQuoteName(entry->Alias);
        // The ON condition is written without layout, on the same line as its table, and includes
        // hidden nodes.
        if (entry->OnCriterion)
            name += QStringLiteral(" ON ") +
                    CriterionText(entry->OnCriterion.get(), &select, true, true, false, QString(), QString(), QString());
        // The join words in front of an entry replace the comma. The first entry has nothing
        // before it, so its JoinKeywords are not looked at.
        if (i > 0)
            fromText += (entry->JoinKeywords.isEmpty() ? QStringLiteral(",") : JoinKeywordText(entry->JoinKeywords)) +
                        separator;
        fromText += indent + name;
    }
    // Without a table there is no statement, and the caller gets an empty string.
    if (fromText.isEmpty())
        return QString();

    const QString head = select.Distinct ? QStringLiteral("SELECT DISTINCT") : QStringLiteral("SELECT");

    QStringList items;
    for (const auto &item : select.SelectList) {
        QString text = ExpressionText(item->Expression, &select);
        if (!item->Alias.isEmpty())
            text += QStringLiteral(" AS ") + SQLQuoteName(item->Alias);
        items << indent + text;
    }
    const QString selectText = items.isEmpty() ? indent + QStringLiteral("*") : items.join(QLatin1Char(',') + separator);

    // Written with all set: join conditions are hidden in the tree but must appear in the SQL, as
    // the tables would otherwise be combined without them.
    const QString whereText =
        ConditionClause(QStringLiteral("WHERE"), select.Where.get(), select, true, false, separator, lineBreak, indent);

    QString groupText;
    if (!select.GroupBy.IsEmpty()) {
        QStringList groups;
        for (const auto &expression : select.GroupBy)
            groups << indent + ExpressionText(*expression, &select);
        groupText = QStringLiteral("GROUP BY") + separator + groups.join(QLatin1Char(',') + separator);
        // HAVING is written only together with GROUP BY, as ReadGroupBy reads it. Here hidden
        // conditions are left out.
        const QString havingText = ConditionClause(QStringLiteral("HAVING"), select.Having.get(), select, false, true,
                                                   separator, lineBreak, indent);
        if (!havingText.isEmpty())
            groupText += separator + havingText;
    }

    QStringList orders;
    for (const auto &entry : select.OrderBy) {
        QString text;
        // An entry linked to a select item refers to it by alias. Without one, an aggregate or an
        // item without a column is given by its position, which is worked out anew at each write
        // and so follows changes in the select list. A plain column is written by name.
        if (const TSelectListItem *item = entry->SelectItem) {
            if (!item->Alias.isEmpty())
                text = SQLQuoteName(item->Alias);
            else if (!item->Expression.Column || !item->Expression.Aggregate.isEmpty())
                text = QString::number(PositionNumber(select, item));
            else
                text = ExpressionText(item->Expression, &select);
        } else {
            text = ExpressionText(entry->Expression, &select);
        }
        if (entry->Descending)
            text += QStringLiteral(" DESC");
        orders << indent + text;
    }
    const QString orderText =
        orders.isEmpty() ? QString() : QStringLiteral("ORDER BY") + separator + orders.join(QLatin1Char(',') + separator);

    // Empty clauses drop out here together with their separator, so a query without WHERE or ORDER
    // BY gets no blank lines.
    return JoinNonEmpty({head, selectText, QStringLiteral("FROM"), fromText, whereText, groupText, orderText}, separator);
}
