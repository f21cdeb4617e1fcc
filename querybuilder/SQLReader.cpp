#include "SQLReader.h"

#include "SQLNames.h"
#include "SQLWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

bool IsIdentifier(const TSQLToken &t) { return t.Kind == TSQLTokenKind::Identifier; }

// An unquoted word MySQL reserves: it can never be a bare name, so never a column or an alias.
bool IsReservedWord(const TSQLToken &t, const TSQLDialect &dialect)
{
    if (!dialect.MySql || t.Kind != TSQLTokenKind::Identifier || t.Quoted)
        return false;
    return SQLIsReservedWord(t.Name);
}

// Reserved words that stand for a value, so a name after them can be an alias (CURRENT_DATE d).
bool IsValueWord(const TSQLToken &t)
{
    static const char *const words[] = {"CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER",
                                        "CURRENT_ROLE", "LOCALTIME", "LOCALTIMESTAMP", "UTC_DATE", "UTC_TIME",
                                        "UTC_TIMESTAMP", "TRUE", "FALSE"};
    for (const char *word : words)
        if (TokenIsWord(t, word))
            return true;
    return false;
}

bool IsIntervalUnit(const TSQLToken &t)
{
    static const char *const units[] = {"MICROSECOND", "SECOND", "MINUTE", "HOUR", "DAY", "WEEK", "MONTH",
                                        "QUARTER", "YEAR"};
    for (const char *unit : units)
        if (TokenIsWord(t, unit))
            return true;
    return false;
}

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

struct TSelectRecord {
    QString Owner, Table, Column, Alias, Text, FunctionName;
    QString WholeText; // the entry up to its alias, exactly as written
    bool IsFunction = false;
    bool IsComplex = false;
    bool HasAlias = false; // also an empty one (AS '')
};

class TReader {
public:
    TReader(const QString &text, TSelect &select) : D(select.Dialect), P(text, D), S(select) {}
    void Run();

private:
    // Name slots of the expression being read.
    struct TSlots {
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
    void Reset() { N = TSlots(); N.Start = T().Start; }
    void Dot(bool insideCondition);
    // The source from start to the end of the last token read, trimmed.
    QString SourceTo(int start, int end) const
    {
        return end > start ? P.SourceText().mid(start, end - start).trimmed() : QString();
    }
    QString SourceUpToHere() const { return SourceTo(N.Start, P.Previous().End); }
    void Resolve(TExpression &expression, const QString &owner, const QString &table, const QString &column) const;
    void ResolveSlots(TExpression &expression) const { Resolve(expression, N.Owner, N.Table, N.Column); }
    // The token after the current one, without moving.
    TSQLToken PeekNext();

    bool IsClauseEnd(const TSQLToken &t) const;
    bool IsClosingSemicolon(const TSQLToken &t) const
    {
        return t.Kind == TSQLTokenKind::Other && P.SourceText().at(t.Start) == QLatin1Char(';');
    }
    bool IsConditionEnd(const TSQLToken &t);
    bool IsJoinKeyword(const TSQLToken &t) const
    {
        return t.Kind == TSQLTokenKind::Keyword && D.JoinKeywords.contains(t.Code);
    }
    // A join keyword where it starts the next FROM entry (LEFT( and RIGHT( are functions).
    bool StartsJoin(const TSQLToken &t);

    void ReadModifiers();
    TSelectRecord ReadSelectEntry(bool first);
    void KeepNameAsRead(TSelectListItem &item, const TSelectRecord &record) const;
    void ReadFromList();
    QString ReadIndexHints();
    void ReadUsing(TFromListItem &entry);
    // Reads the tokens of one GROUP BY or ORDER BY entry into the slots, up to where atEnd
    // says the entry ends; an empty entry is "Missing expression".
    template <class AtEnd>
    void ScanEntry(const AtEnd &atEnd);
    void ReadGroupBy();
    void ReadOrderBy();
    void ReadLimit();
    void ReadLocking();
    bool ResolveColumnNumber(TOrderByItem &entry, double number);
    int UniqueSelectName(const QString &name, TSelectListItem **found) const;
    void ReadConditionRoot(std::unique_ptr<TCriterion> &root);
    void ReadConditions(std::unique_ptr<TCriterion> &root);
    struct TLevelResult {
        std::unique_ptr<TCriterion> Node;
        bool Group = false; // a group this level made, not a parenthesised one
    };
    TLevelResult ReadLevel(int level);
    int Connective(const TSQLToken &t) const;
    void SkipConnective();
    void ReadOneCondition(std::unique_ptr<TCriterion> &node);
    void ReadSimpleCondition(TCriterion &node);
    void Normalise(TCriterion &node);
    void TakeJoinsFromWhere();

    const TSQLDialect D;
    TSQLParser P;
    TSelect &S;
    TSlots N;
    bool FLoneStar = false;
    bool FInOn = false;     // reading an ON condition: "," and join keywords end it
    bool FInHaving = false; // reading HAVING: a bare name of a select alias means the alias
    static constexpr int MaxNesting = 200;
    int FNesting = 0;
};

TSQLToken TReader::PeekNext()
{
    const TSQLParser::TState state = P.Save();
    P.Next();
    TSQLToken next = P.Token();
    P.Restore(state);
    return next;
}

bool TReader::IsClauseEnd(const TSQLToken &t) const
{
    if (t.Kind == TSQLTokenKind::End)
        return true;
    if (t.Kind == TSQLTokenKind::Keyword) {
        switch (t.Code) {
        case kwCONNECT: case kwGROUP: case kwINTERSECT: case kwMINUS: case kwORDER: case kwSTART:
        case kwUNION: case kwWHERE:
            return true;
        case kwHAVING: case kwLIMIT: case kwEXCEPT:
            return D.MySql;
        default:
            return false;
        }
    }
    // The statement's closing ";", in any dialect: statements pasted from scripts and logs end so
    if (IsClosingSemicolon(t))
        return true;
    // MySQL clauses the model has no place for; they end the clause before them and are refused.
    return D.MySql && (TokenIsWord(t, "FOR") || TokenIsWord(t, "LOCK") || TokenIsWord(t, "INTO") || TokenIsWord(t, "PROCEDURE") ||
                       TokenIsWord(t, "WINDOW"));
}

bool TReader::StartsJoin(const TSQLToken &t)
{
    if (!IsJoinKeyword(t))
        return false;
    if (t.Code == kwIN)
        return t.Name.compare(QLatin1String("INNER"), Qt::CaseInsensitive) == 0;
    if (t.Code == kwLEFT || t.Code == kwRIGHT)
        return !PeekNext().IsSymbol(scOpen);
    return true;
}

bool TReader::IsConditionEnd(const TSQLToken &t)
{
    if (IsClauseEnd(t) || t.IsSymbol(scClose) || Connective(t) != 0)
        return true;
    // An ON condition ends where the next FROM entry starts.
    return FInOn && (t.IsSymbol(scComma) || StartsJoin(t));
}

void TReader::Dot(bool insideCondition)
{
    N.Owner = N.Table;
    N.Table = N.Column;
    N.Column.clear();
    ++N.Dots;
    if (N.Dots > 2 || !IsIdentifier(P.Previous()) || (insideCondition && N.Depth > 0))
        N.Complex = true;
}

void TReader::Resolve(TExpression &expression, const QString &owner, const QString &table, const QString &column) const
{
    if (column.isEmpty())
        return;
    const bool bare = owner.isEmpty() && table.isEmpty();
    // In HAVING a bare name that a select entry is called by means that entry, not a column.
    if (bare && FInHaving)
        for (const auto &item : S.SelectList)
            if (item->Alias.compare(column, Qt::CaseInsensitive) == 0)
                return;
    TFromListItem *foundEntry = nullptr;
    TColumn *found = nullptr;
    for (const auto &entry : S.FromList) {
        if (!owner.isEmpty() && owner.compare(entry->Table->Owner, Qt::CaseInsensitive) != 0)
            continue;
        if (!table.isEmpty() && table.compare(entry->Name(), Qt::CaseInsensitive) != 0)
            continue;
        if (TColumn *candidate = entry->Table->FindColumn(column)) {
            if (found) {
                // The name is in two FROM entries (or joined by USING / NATURAL): which one the
                // server takes is its own business, so the text stays as written.
                return;
            }
            found = candidate;
            foundEntry = entry.get();
            if (!bare)
                break;
        }
    }
    if (!found)
        return;
    expression.Column = found;
    expression.FromItem = foundEntry;
    // Column names ignore case on the server, but a result column is named as the user spelt it.
    expression.Text = column;
}

void TReader::ReadModifiers()
{
    if (!D.MySql) {
        if (T().IsKeyword(kwALL) || T().IsKeyword(kwDISTINCT) || T().IsKeyword(kwUNIQUE)) {
            S.Distinct = !T().IsKeyword(kwALL);
            Next();
        }
        return;
    }
    static const char *const modifiers[] = {"HIGH_PRIORITY", "SQL_SMALL_RESULT", "SQL_BIG_RESULT",
                                            "SQL_BUFFER_RESULT", "SQL_CACHE", "SQL_NO_CACHE",
                                            "SQL_CALC_FOUND_ROWS"};
    bool all = false;
    for (;;) {
        const TSQLToken &t = T();
        if (t.IsKeyword(kwUNIQUE))
            Fail("SELECT UNIQUE not supported (DISTINCT is meant)");
        if (t.IsKeyword(kwALL) || t.IsKeyword(kwDISTINCT) || TokenIsWord(t, "DISTINCTROW")) {
            const bool isAll = t.IsKeyword(kwALL);
            if ((isAll && S.Distinct) || (!isAll && all))
                Fail("Incorrect usage of ALL and DISTINCT");
            all = all || isAll;
            S.Distinct = S.Distinct || !isAll;
            Next();
            continue;
        }
        if (t.IsKeyword(kwSTRAIGHT_JOIN)) {
            S.Modifiers << QStringLiteral("STRAIGHT_JOIN");
            Next();
            continue;
        }
        bool known = false;
        for (const char *modifier : modifiers)
            if (TokenIsWord(t, modifier)) {
                S.Modifiers << QString::fromLatin1(modifier);
                known = true;
                break;
            }
        if (!known)
            return;
        Next();
    }
}

void TReader::KeepNameAsRead(TSelectListItem &item, const TSelectRecord &record) const
{
    if (!item.Alias.isEmpty())
        return;
    TSelectListItem::TAsRead &read = item.AsRead;
    read.Written = ExpressionText(item.Expression, &S);
    read.EmptyAlias = record.HasAlias;
    // A plain column keeps its name when qualified (its spelling is in the expression's text), and
    // so does a star.
    const bool plainColumn = item.Expression.Column && item.Expression.Aggregate.isEmpty();
    if (read.EmptyAlias || plainColumn || record.WholeText == read.Written)
        return;
    read.Text = record.WholeText;
    read.BareColumn = item.Expression.Column && record.Owner.isEmpty() && record.Table.isEmpty();
}

void TReader::Run()
{
    if (TokenIsWord(T(), "WITH"))
        Fail("Common table expressions are not supported");
    if (!T().IsKeyword(kwSELECT))
        Fail("Missing SELECT keyword");
    Next();
    ReadModifiers();
    if (T().Kind == TSQLTokenKind::End)
        Fail("Unexpected end of SQL command");

    QVector<TSelectRecord> records;
    for (;;) {
        records.append(ReadSelectEntry(records.isEmpty()));
        if (IsClosingSemicolon(T())) {
            // The statement ends before its FROM: as without the ";", unless more text follows.
            if (PeekNext().Kind != TSQLTokenKind::End)
                Fail("FROM keyword not found where expected");
            Next();
        }
        if (T().IsKeyword(kwFROM))
            break;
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
        // A bare "*" stands for the columns of every table, not for the first table's.
        const bool bareStar = record.Owner.isEmpty() && record.Table.isEmpty() && record.Text == QLatin1String("*");
        if (!record.IsComplex && !bareStar)
            Resolve(item->Expression, record.Owner, record.Table, record.Column);
        KeepNameAsRead(*item, record);
    }

    if (T().IsKeyword(kwWHERE)) {
        Next();
        ReadConditionRoot(S.Where);
        TakeJoinsFromWhere();
    }
    if (T().IsKeyword(kwCONNECT) || T().IsKeyword(kwSTART))
        Fail("Hierarchical query clause not supported");
    if (T().IsKeyword(kwGROUP)) {
        ReadGroupBy();
        if (T().IsKeyword(kwCONNECT) || T().IsKeyword(kwSTART))
            Fail("Hierarchical query clause not supported");
    }
    if (D.MySql && T().IsKeyword(kwHAVING)) {
        // HAVING without GROUP BY
        Next();
        FInHaving = true;
        ReadConditionRoot(S.Having);
        FInHaving = false;
    }
    if (T().IsKeyword(kwUNION) || T().IsKeyword(kwINTERSECT) || T().IsKeyword(kwMINUS) || T().IsKeyword(kwEXCEPT))
        Fail("Set operators (UNION, INTERSECT, MINUS) not supported");
    if (T().IsKeyword(kwORDER))
        ReadOrderBy();
    if (T().IsKeyword(kwLIMIT))
        ReadLimit();
    if (D.MySql)
        ReadLocking();
    if (T().IsKeyword(kwUNION) || T().IsKeyword(kwINTERSECT) || T().IsKeyword(kwEXCEPT))
        Fail("Set operators (UNION, INTERSECT, MINUS) not supported");
    if (D.MySql && T().Kind == TSQLTokenKind::Identifier && !T().Quoted && IsClauseEnd(T()))
        P.RaiseError(T().Name.toUpper() + QStringLiteral(" clause not supported"));
    if (IsClosingSemicolon(T()))
        Next(); // one closing ";" ends the statement; only blanks and comments may follow
    if (T().Kind != TSQLTokenKind::End)
        Fail("SQL command not properly ended");
}

TSelectRecord TReader::ReadSelectEntry(bool first)
{
    TSelectRecord record;
    Reset();
    // The server names a column by its text from the first character after the blanks before it:
    // comments in front of the entry are part of its name.
    int nameStart = P.Previous().End;
    while (nameStart < N.Start && P.SourceText().at(nameStart) <= QLatin1Char(' '))
        ++nameStart;
    bool aliasTaken = false;
    int aliasTextEnd = 0;     // end of the token before the alias
    int aliasPrevStart = -1;  // start of the token before the alias
    bool functionCandidate = false;
    int functionTextStart = 0;
    int firstCloseStart = -1;
    int firstCloseTextEnd = 0; // end of the token before the first ")"
    QString functionName;
    int openCase = 0;          // CASE ... END at depth 0 still open
    bool openInterval = false; // INTERVAL at depth 0 still waiting for its unit

    auto atEntryEnd = [&] {
        return N.Depth == 0 && (T().IsSymbol(scComma) || T().IsKeyword(kwAS) || T().IsKeyword(kwFROM) ||
                                IsClosingSemicolon(T()));
    };
    // Whether the token before an identifier ends an operand, so that the identifier may be an alias.
    auto endsOperand = [&](const TSQLToken &prev) {
        if (IsIdentifier(prev))
            return !IsReservedWord(prev, D) || IsValueWord(prev);
        return prev.Kind == TSQLTokenKind::Number || prev.Kind == TSQLTokenKind::String || prev.IsSymbol(scClose) ||
               prev.IsKeyword(kwNULL) || (!D.MySql && prev.Kind == TSQLTokenKind::Other);
    };
    bool endedByAs = false;
    while (!atEntryEnd()) {
        const TSQLToken &t = T();
        if (t.Kind == TSQLTokenKind::End)
            Fail("Unexpected end of SQL command");
        const TSQLToken &prev = P.Previous();
        if (IsIdentifier(t)) {
            bool partOfExpression = IsReservedWord(t, D);
            if (N.Depth == 0 && D.MySql && !t.Quoted) {
                if (TokenIsWord(t, "CASE")) {
                    ++openCase;
                } else if (TokenIsWord(t, "END") && openCase > 0) {
                    --openCase;
                    partOfExpression = true;
                } else if (TokenIsWord(t, "INTERVAL")) {
                    openInterval = true;
                } else if (openInterval && IsIntervalUnit(t)) {
                    openInterval = false;
                    partOfExpression = true;
                }
            }
            if (!partOfExpression && N.Depth == 0 && t.Start != N.Start && endsOperand(prev)) {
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
            // A name is a column only as the first token, after "." or as a call's argument.
            const bool plainPlace = t.Start == N.Start || prev.IsSymbol(scDot) ||
                                    (prev.IsSymbol(scOpen) && functionCandidate && N.Depth == 1);
            if (!plainPlace || partOfExpression)
                N.Complex = true;
            N.Column = t.Name;
            Next();
            continue;
        }
        if (t.IsSymbol(scStar)) {
            if (!N.Complex && (first || (N.Dots > 0 && prev.IsSymbol(scDot)))) {
                N.Column = QStringLiteral("*");
                Next();
                if (T().IsKeyword(kwFROM) || (T().IsSymbol(scComma) && (N.Dots >= 1 || D.MySql)))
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
            // The name before "(" must belong to the entry: after a modifier, (a) is no call.
            if (!N.Complex && t.Start != N.Start && IsIdentifier(prev) && N.Depth == 0 && !functionCandidate) {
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
    if (T().Start == N.Start)
        Fail("Missing expression"); // nothing before AS: it would be written as an empty line
    if (P.Previous().IsSymbol(scDot))
        N.Complex = true;

    // A call followed by its alias, with or without AS, is the function over its argument.
    const int beforeEndStart = aliasTaken ? aliasPrevStart : P.Previous().Start;
    record.WholeText = SourceTo(nameStart, aliasTaken ? aliasTextEnd : P.Previous().End);
    record.HasAlias = aliasTaken;
    record.IsFunction = functionCandidate && firstCloseStart >= 0 && beforeEndStart == firstCloseStart;
    if (record.IsFunction) {
        record.Text = SourceTo(functionTextStart, firstCloseTextEnd);
        record.FunctionName = functionName;
        // A function without an argument (NOW()) keeps its whole text.
        if (record.Text.isEmpty()) {
            record.IsFunction = false;
            record.Text = SourceTo(N.Start, aliasTaken ? aliasTextEnd : P.Previous().End);
            N.Complex = true;
        }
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
        if (IsIdentifier(T()) && !IsReservedWord(T(), D)) {
            record.Alias = T().Name;
            record.HasAlias = true;
            Next();
        } else if (D.MySql && T().Kind == TSQLTokenKind::String) {
            record.Alias = T().Name; // AS 'x' names the column x
            record.HasAlias = true;
            Next();
        }
        if (!T().IsSymbol(scComma) && !T().IsKeyword(kwFROM))
            Fail("FROM keyword not found where expected");
    }
    return record;
}

QString TReader::ReadIndexHints()
{
    QStringList hints;
    while (TokenIsWord(T(), "USE") || TokenIsWord(T(), "FORCE") || TokenIsWord(T(), "IGNORE")) {
        const int start = T().Start;
        Next();
        while (!T().IsSymbol(scOpen)) {
            if (T().Kind == TSQLTokenKind::End)
                Fail("Unexpected end of SQL command");
            if (!IsIdentifier(T()) && !T().IsKeyword(kwJOIN) && !T().IsKeyword(kwORDER) && !T().IsKeyword(kwGROUP) &&
                !T().IsKeyword(kwBY))
                Fail("Invalid index hint");
            Next();
        }
        int depth = 0;
        do {
            if (T().Kind == TSQLTokenKind::End)
                Fail("Unexpected end of SQL command");
            if (T().IsSymbol(scOpen))
                ++depth;
            else if (T().IsSymbol(scClose))
                --depth;
            Next();
        } while (depth > 0);
        hints << SourceTo(start, P.Previous().End);
    }
    return hints.join(QLatin1Char(' '));
}

void TReader::ReadUsing(TFromListItem &entry)
{
    Next(); // USING
    if (!T().IsSymbol(scOpen))
        Fail("Invalid USING column list");
    Next();
    for (;;) {
        if (!IsIdentifier(T()) || IsReservedWord(T(), D))
            Fail("Invalid USING column list");
        entry.UsingColumns << T().Name;
        Next();
        if (T().IsSymbol(scClose))
            break;
        if (!T().IsSymbol(scComma))
            Fail("Invalid USING column list");
        Next();
    }
    Next();
}

void TReader::ReadFromList()
{
    TIntegerArray pending;
    for (;;) {
        QString owner, name, alias, derived;
        bool isDerived = false;
        if (TokenIsWord(T(), "DUAL") && pending.isEmpty() && S.FromList.IsEmpty()) {
            // The one-row table of no columns: the statement is over no table at all.
            Next();
            if (!IsClauseEnd(T()))
                Fail("Invalid table name");
            S.FromDual = true;
            return;
        } else if (IsIdentifier(T()) && !IsReservedWord(T(), D)) {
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
            const int start = T().End;
            int depth = 1;
            Next();
            // A list of joins in parentheses would need a nesting the model does not have.
            if (D.MySql && !T().IsKeyword(kwSELECT) && !T().IsSymbol(scOpen))
                Fail("Joins in parentheses not supported");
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
        if (D.MySql && T().IsKeyword(kwAS)) {
            Next();
            if (!IsIdentifier(T()) || IsReservedWord(T(), D))
                Fail("Invalid table name");
        }
        if (IsIdentifier(T()) && !IsReservedWord(T(), D)) {
            alias = T().Name;
            Next();
        }
        const QString hints = D.MySql && !isDerived ? ReadIndexHints() : QString();
        TDataTable *table = nullptr;
        if (S.MetaData)
            table = isDerived ? S.MetaData->GetSubqueryTable(derived) : S.MetaData->GetTable(owner, name);
        if (!table)
            Fail("Invalid table name");
        auto *entry = S.FromList.Add(std::make_unique<TFromListItem>(alias, table));
        entry->JoinKeywords = pending;
        entry->IndexHints = hints;
        pending.clear();

        if (T().IsKeyword(kwON)) {
            Next();
            FInOn = true;
            ReadConditionRoot(entry->OnCriterion);
            FInOn = false;
            if (entry->OnCriterion->Children.Count() > 0)
                S.JoinCriteria.append(entry->OnCriterion->Children[0]);
        } else if (T().IsKeyword(kwUSING)) {
            ReadUsing(*entry);
        }
        if (T().IsSymbol(scComma)) {
            Next();
            continue;
        }
        if (IsJoinKeyword(T())) {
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

template <class AtEnd>
void TReader::ScanEntry(const AtEnd &atEnd)
{
    while (!atEnd()) {
        const TSQLToken &t = T();
        if (t.Kind == TSQLTokenKind::End)
            Fail("Unexpected end of SQL command");
        if (IsIdentifier(t)) {
            if (IsIdentifier(P.Previous()) || IsReservedWord(t, D) ||
                (t.Start != N.Start && !P.Previous().IsSymbol(scDot)))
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
    if (T().Start == N.Start)
        Fail("Missing expression");
    if (P.Previous().IsSymbol(scDot))
        N.Complex = true;
}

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
        if (T().IsKeyword(kwHAVING) || IsClauseEnd(T()))
            Fail("Missing expression");
    }
    if (T().IsKeyword(kwHAVING)) {
        Next();
        FInHaving = true;
        ReadConditionRoot(S.Having);
        FInHaving = false;
    }
}

// How many select entries are called name; found is the first.
int TReader::UniqueSelectName(const QString &name, TSelectListItem **found) const
{
    int count = 0;
    *found = nullptr;
    for (const auto &item : S.SelectList) {
        // A function of a column is not called by the column's name.
        if (item->Alias.isEmpty() && !item->Expression.Aggregate.isEmpty())
            continue;
        if (TSelect::SelectItemName(item.get()).compare(name, Qt::CaseInsensitive) == 0) {
            if (!*found)
                *found = item.get();
            ++count;
        }
    }
    return count;
}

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
                // The server looks for a select entry of that name first; with two of that name
                // the text stays as written.
                TSelectListItem *item = nullptr;
                const int count = UniqueSelectName(N.Column, &item);
                if (count == 1) {
                    added->SetSelectItem(item);
                } else if (count == 0) {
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

void TReader::ReadLimit()
{
    Next(); // LIMIT
    // A whole number, or a placeholder the program binds: ? or :name.
    auto number = [&] {
        if (T().Kind == TSQLTokenKind::Other && P.SourceText().at(T().Start) == QLatin1Char('?')) {
            Next();
            return QStringLiteral("?");
        }
        if (T().IsSymbol(scColon)) {
            const TSQLToken colon = T();
            Next();
            if (IsIdentifier(T()) && !T().Quoted && T().Start == colon.End) {
                const QString name = QLatin1Char(':') + T().Name;
                Next();
                return name;
            }
            P.RaiseErrorAt(colon, QStringLiteral("Invalid LIMIT clause: numbers expected"));
        }
        if (T().Kind != TSQLTokenKind::Number || T().Name.contains(QLatin1Char('.')) ||
            T().Name.contains(QLatin1Char('e'), Qt::CaseInsensitive) || T().Name.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            Fail("Invalid LIMIT clause: numbers expected");
        const QString value = T().Name;
        Next();
        return value;
    };
    const QString first = number();
    if (T().IsSymbol(scComma)) {
        Next();
        S.LimitOffset = first;
        S.LimitCount = number();
        S.LimitWithComma = true;
    } else if (TokenIsWord(T(), "OFFSET")) {
        Next();
        S.LimitCount = first;
        S.LimitOffset = number();
    } else {
        S.LimitCount = first;
    }
}

// FOR UPDATE, FOR SHARE or LOCK IN SHARE MODE, with NOWAIT, SKIP LOCKED or WAIT n after it.
void TReader::ReadLocking()
{
    QStringList words;
    const TSQLToken start = T();
    if (TokenIsWord(T(), "FOR")) {
        Next();
        if (!TokenIsWord(T(), "UPDATE") && !TokenIsWord(T(), "SHARE"))
            P.RaiseErrorAt(start, QStringLiteral("FOR clause not supported"));
        words << QStringLiteral("FOR") << T().Name.toUpper();
        Next();
    } else if (TokenIsWord(T(), "LOCK")) {
        for (const char *word : {"IN", "SHARE", "MODE"}) {
            Next();
            const bool found = QLatin1String(word) == QLatin1String("IN") ? T().IsKeyword(kwIN) : TokenIsWord(T(), word);
            if (!found)
                P.RaiseErrorAt(start, QStringLiteral("LOCK clause not supported"));
        }
        words << QStringLiteral("LOCK IN SHARE MODE");
        Next();
    } else {
        return;
    }
    if (TokenIsWord(T(), "NOWAIT")) {
        words << QStringLiteral("NOWAIT");
        Next();
    } else if (TokenIsWord(T(), "SKIP")) {
        Next();
        if (!TokenIsWord(T(), "LOCKED"))
            Fail("LOCKED expected");
        words << QStringLiteral("SKIP LOCKED");
        Next();
    } else if (TokenIsWord(T(), "WAIT")) {
        Next();
        if (T().Kind != TSQLTokenKind::Number)
            Fail("Invalid WAIT clause: number expected");
        words << QStringLiteral("WAIT") << T().Name;
        Next();
    }
    S.Locking = words.join(QLatin1Char(' '));
}

bool TReader::ResolveColumnNumber(TOrderByItem &entry, double number)
{
    const char *message = "ORDER BY item must be the number of a SELECT-list expression";
    if (!(number >= 1.0) || number > static_cast<double>(std::numeric_limits<int>::max()))
        Fail(message);
    int n = static_cast<int>(std::trunc(number));
    // The positions a star covers are known only when its tables' columns are; otherwise the
    // number stays as written.
    // NATURAL and USING joins merge columns, so a star's columns are not its tables' columns.
    bool merged = false;
    for (const auto &from : S.FromList)
        merged = merged || !from->UsingColumns.isEmpty() || from->JoinKeywords.contains(kwNATURAL);
    auto known = [merged](const TDataTable *table) { return !merged && table->ColumnCount() > 1; };
    auto walkTables = [&](const TSelectListItem *item) -> int {
        // Returns 0 when found (entry set), -1 when unknown, else the positions covered.
        int covered = 0;
        for (const auto &from : S.FromList) {
            if (!known(from->Table))
                return -1;
            const int real = from->Table->ColumnCount() - 1;
            if (n - covered <= real) {
                entry.Expression.Column = from->Table->GetColumn(n - covered);
                entry.Expression.FromItem = from.get();
                (void)item;
                S.LinkSelectItem(&entry); // as the written column will be when read again
                return 0;
            }
            covered += real;
        }
        return covered;
    };
    if (FLoneStar) {
        const int covered = walkTables(nullptr);
        if (covered == 0)
            return true;
        if (covered < 0)
            return false;
        Fail(message);
    }
    for (const auto &item : S.SelectList) {
        const TColumn *column = item->Expression.Column;
        if (column && column->Index() == 0) {
            if (!known(column->Table))
                return false;
            const int real = column->Table->ColumnCount() - 1;
            if (n <= real) {
                entry.Expression.Column = column->Table->GetColumn(n);
                entry.Expression.FromItem = item->Expression.FromItem;
                S.LinkSelectItem(&entry);
                return true;
            }
            n -= real;
        } else if (!column && item->Expression.Text == QLatin1String("*") && item->Expression.Aggregate.isEmpty()) {
            const int covered = walkTables(item.get());
            if (covered == 0)
                return true;
            if (covered < 0)
                return false;
            n -= covered;
        } else {
            if (n == 1) {
                entry.SetSelectItem(item.get());
                return true;
            }
            --n;
        }
    }
    Fail(message);
}

// A condition list after WHERE, HAVING or ON, read into a fresh root and normalised.
void TReader::ReadConditionRoot(std::unique_ptr<TCriterion> &root)
{
    if (IsConditionEnd(T()))
        Fail("Missing expression");
    root = std::make_unique<TCriterion>();
    ReadConditions(root);
    Normalise(*root);
}

void TReader::ReadConditions(std::unique_ptr<TCriterion> &root)
{
    TLevelResult top = ReadLevel(0);
    if (top.Group) {
        root->Kind = top.Node->Kind;
        for (auto &child : top.Node->Children.TakeAll())
            root->Children.Add(std::move(child));
    } else {
        root->Children.Add(std::move(top.Node));
    }
}

// Conditions joined by the connectives of one level, weakest first: OR (and ||), XOR, AND (and &&).
// A list of more than one condition becomes a group of that kind.
TReader::TLevelResult TReader::ReadLevel(int level)
{
    static const quint8 kinds[] = {TCriterion::KindOr, TCriterion::KindXor, TCriterion::KindAnd};
    const auto operand = [&]() -> TLevelResult {
        if (level < 2)
            return ReadLevel(level + 1);
        TLevelResult single;
        single.Node = std::make_unique<TCriterion>();
        ReadOneCondition(single.Node);
        return single;
    };
    TLevelResult result = operand();
    if (Connective(T()) != kinds[level])
        return result; // a lone operand passes through, group or not
    auto group = std::make_unique<TCriterion>();
    group->Kind = kinds[level];
    group->Children.Add(std::move(result.Node));
    while (Connective(T()) == kinds[level]) {
        SkipConnective();
        if (IsConditionEnd(T()))
            Fail("Missing expression");
        group->Children.Add(operand().Node);
    }
    result.Node = std::move(group);
    result.Group = true;
    return result;
}

int TReader::Connective(const TSQLToken &t) const
{
    if (t.IsKeyword(kwAND))
        return TCriterion::KindAnd;
    if (t.IsKeyword(kwOR))
        return TCriterion::KindOr;
    if (!D.MySql)
        return 0;
    if (TokenIsWord(t, "XOR"))
        return TCriterion::KindXor;
    // || and && are MySQL's spellings of OR and AND
    if (t.Kind == TSQLTokenKind::Other && t.End < P.SourceText().size()) {
        const QStringView pair = QStringView(P.SourceText()).mid(t.Start, 2);
        if (pair == QLatin1String("||"))
            return TCriterion::KindOr;
        if (pair == QLatin1String("&&"))
            return TCriterion::KindAnd;
    }
    return 0;
}

void TReader::SkipConnective()
{
    const bool pair = T().Kind == TSQLTokenKind::Other;
    Next();
    if (pair)
        Next();
}

void TReader::ReadOneCondition(std::unique_ptr<TCriterion> &node)
{
    bool negated = false;
    while (T().IsKeyword(kwNOT)) {
        negated = !negated;
        Next();
        if (IsConditionEnd(T()))
            Fail("Missing expression");
    }
    // A parenthesised subquery is an operand, never a list of conditions.
    if (T().IsSymbol(scOpen) && !PeekNext().IsKeyword(kwSELECT)) {
        // Each level of parentheses is one level of recursion here and in the writer.
        if (FNesting >= MaxNesting)
            Fail("Conditions nested too deeply");
        struct TLevel {
            int &Nesting;
            explicit TLevel(int &nesting) : Nesting(++nesting) {}
            ~TLevel() { --Nesting; }
        } level(FNesting);
        const TSQLParser::TState atOpen = P.Save();
        const bool inOn = FInOn;
        FInOn = false; // inside parentheses only ")" ends the list
        Next();
        if (IsConditionEnd(T())) {
            FInOn = inOn;
            Fail("Missing expression");
        }
        try {
            ReadConditions(node);
        } catch (...) {
            FInOn = inOn;
            throw;
        }
        FInOn = inOn;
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
    node->Negated = negated;
}

void TReader::ReadSimpleCondition(TCriterion &node)
{
    enum { LeftSide, OperatorPart, RightSide } phase = LeftSide;
    Reset();
    int operatorStart = 0;
    bool betweenPending = false;
    int openCase = 0; // CASE ... END holds whole conditions of its own
    for (;;) {
        const TSQLToken &t = T();
        if (N.Depth == 0 && D.MySql && TokenIsWord(t, "CASE"))
            ++openCase;
        else if (N.Depth == 0 && openCase > 0 && TokenIsWord(t, "END"))
            --openCase;
        if (N.Depth == 0 && openCase == 0 && IsConditionEnd(t)) {
            if (!(betweenPending && t.IsKeyword(kwAND) && phase == RightSide))
                break;
            betweenPending = false; // the AND of BETWEEN belongs to the condition
        } else if (t.Kind == TSQLTokenKind::End) {
            Fail("Unexpected end of SQL command");
        }
        // ":=" is an assignment, not a comparison: the condition is kept whole.
        const bool assignment = t.IsSymbol(scEqual) && P.Previous().IsSymbol(scColon) && P.Previous().End == t.Start;
        if (phase != RightSide && N.Depth == 0 && openCase == 0 && IsOperatorToken(t) && !assignment) {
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
            node.Operator = SourceTo(operatorStart, P.Previous().End);
            phase = RightSide;
            Reset();
        }
        const TSQLToken &prev = P.Previous();
        if (IsIdentifier(t)) {
            if ((IsIdentifier(prev) && t.Start != N.Start) || N.Depth > 0 || IsReservedWord(t, D))
                N.Complex = true;
            N.Column = t.Name;
        } else if (t.IsSymbol(scDot)) {
            Dot(true);
        } else if (t.IsSymbol(scOpen)) {
            if (!(IsIdentifier(prev) && N.Depth == 0))
                N.Complex = true;
            ++N.Depth;
        } else if (t.IsSymbol(scPlus)) {
            // MySQL has no outer-join mark: (+) after a column would be read as nothing and turn
            // the outer join into an inner one.
            if (D.MySql && prev.IsSymbol(scOpen) && PeekNext().IsSymbol(scClose))
                P.RaiseErrorAt(prev, QStringLiteral("Outer-join mark (+) not supported; write the join as LEFT JOIN or RIGHT JOIN"));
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

void TReader::Normalise(TCriterion &node)
{
    for (const auto &child : node.Children)
        if (child->Children.Count() > 0)
            Normalise(*child);
    TCriteria &children = node.Children;
    if (children.Count() == 0)
        return;
    bool allNegated = node.Kind != TCriterion::KindXor;
    for (const auto &child : children)
        allNegated = allNegated && child->Negated;
    if (allNegated) {
        for (int i = 0; i < children.Count(); ++i) {
            TCriterion *child = children[i];
            child->Negated = false;
            if (child->Children.Count() == 1)
                children.SetItem(i, child->Children.Extract(0));
        }
        if (node.Kind == TCriterion::KindAnd)
            node.Kind = TCriterion::KindOr;
        else if (node.Kind == TCriterion::KindOr)
            node.Kind = TCriterion::KindAnd;
        node.Negated = !node.Negated;
    }
    const auto mergesIntoNode = [&node](const TCriterion *child) {
        return child->Kind == node.Kind && !child->Negated && child->Children.Count() > 0;
    };
    if (std::none_of(children.begin(), children.end(), [&](const auto &child) { return mergesIntoNode(child.get()); }))
        return;
    // The list is built anew: taking groups apart in place would move the rest once per group.
    for (auto &child : children.TakeAll()) {
        if (mergesIntoNode(child.get())) {
            for (auto &grandchild : child->Children.TakeAll())
                children.Add(std::move(grandchild));
        } else {
            children.Add(std::move(child));
        }
    }
}

void TReader::TakeJoinsFromWhere()
{
    if (!S.Where)
        return;
    TCriterion *node = S.Where.get();
    TCriterion *parent = nullptr;
    bool negated = node->Negated;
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
        for (const auto &child : node->Children) {
            TCriterion *effective = child->GetEffective();
            if (isJoin(effective)) {
                S.JoinCriteria.append(effective);
                child->Hidden = true;
            }
        }
    }
    auto root = std::make_unique<TCriterion>();
    root->Kind = TCriterion::KindAnd;
    root->Hidden = true;
    root->Children.Add(std::move(S.Where));
    S.Where = std::move(root);
}

} // namespace

void ReadSelect(const QString &text, TSelect &select)
{
    TReader reader(text, select);
    reader.Run();
}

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
