#pragma once
// TTextFinder: the text search of the editor. One search text and a set of options; it tests one
// position (MatchAt) or finds the first match in a range of one string (FindInRange), plainly or
// by regular expression. Positions are 1-based.
//
// Plain text compares character by character, through the simple one-to-one upper-case mapping
// when case is ignored. A range is scanned for candidates first (a substring scan, or the regular
// expression's start filter), and only candidates are tested in full, so the result is always the
// one a test of every position in turn would give.

#include "Components.h"

#include <QFlags>
#include <QString>
#include <QStringView>

#include <memory>

class TvxRegExpr;

// Member order gives the bit stored in Flags.
enum TSearchOption : unsigned {
    ftCaseSensitive = 0x01,   // compare with case
    ftWholeWordOnly = 0x02,   // refuse matches that begin or end inside a word
    ftBackward = 0x04,        // search towards the text start
    ftSelectedText = 0x08,    // only the selection
    ftEntireScope = 0x10,     // start at the scope's edge, not at the caret
    ftRegularExpr = 0x20,     // the search text is a regular expression
    ftPromtOnReplace = 0x40,  // ask before each replacement
    ftReplaceTemplate = 0x80, // the replacement is a template of the expression's groups
};
Q_DECLARE_FLAGS(TSearchOptions, TSearchOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSearchOptions)

class TTextFinder : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString FindText READ FindText WRITE SetFindText)
    Q_PROPERTY(int Flags READ FlagsValue WRITE SetFlagsValue)
    Q_CLASSINFO("default:Flags", "0")
public:
    explicit TTextFinder(QObject *AOwner = nullptr);
    ~TTextFinder() override;

    QString FindText() const { return FFindText; }
    void SetFindText(const QString &Value) { FFindText = Value; }
    TSearchOptions Flags() const { return FFlags; }
    void SetFlags(TSearchOptions Value) { FFlags = Value; }
    int FlagsValue() const { return int(FFlags.toInt()); }
    void SetFlagsValue(int Value) { FFlags = TSearchOptions::fromInt(Value & 0xFF); }

    // Whether the search text matches at Pos of Text; Len is the match's length (0 is possible
    // for an expression). An invalid expression raises the engine's error.
    bool MatchAt(QStringView Text, int Pos, int &Len);
    // The first match starting in [StartPos, EndPos] (inclusive; the range is clamped to the text
    // first), from the start or, Backward, from the end. On success StartPos is the match start
    // and EndPos the position after it. An expression's match may run past EndPos unless
    // EndInside, which keeps the whole match within the range (a selection searched alone).
    // An empty match is not reported twice in a row at the same place.
    bool FindInRange(QStringView Text, int &StartPos, int &EndPos, bool Backward, bool EndInside = false);

    // The expression object of the last search (null before the first expression search), for
    // templates of the last match.
    TvxRegExpr *RegExpr() const { return FRegExpr.get(); }
    int LastFound() const { return FLastFound; }
    void SetLastFound(int Value) { FLastFound = Value; }

private:
    // Sets up the expression for the current text and case option.
    TvxRegExpr &PrepareRegExpr();
    // MatchAt with the expression reading only Limit characters of Text.
    bool MatchWithin(QStringView Text, qsizetype Limit, int Pos, int &Len);
    bool WholeWordOk(QStringView Text, int Pos, int Len) const;
    bool PlainAt(QStringView Text, int Pos) const;
    // The next plain candidate at or after Pos (forward) or at or before Pos, within [Lo, Hi];
    // 0 when none.
    int NextPlainCandidate(QStringView Text, int Pos, int Lo, int Hi, bool Backward) const;

    QString FFindText;
    TSearchOptions FFlags;
    std::unique_ptr<TvxRegExpr> FRegExpr;
    // Whether FRegExpr holds the tree of its current expression and modifiers: Find All calls
    // FindInRange once per match, and compiling each time would cost more than the search.
    bool FRegExprCompiled = false;
    int FLastFound = 0;
};
