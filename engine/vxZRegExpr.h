#pragma once
// TvxRegExpr: the regular-expression engine of the kit. Lexer rules, the editor's search, the
// completion popups, the replace tools and the hyperlink highlighter all match through it.
//
// It does one thing: test whether the expression matches the text exactly at a given 1-based
// position, forwards (consuming characters to the right) or backwards (consuming characters to
// the left, walking the pattern in the same order, so a backwards pattern lists the text from
// right to left), and on success say where the match ends and which spans its groups covered.
// It never scans ahead for a match; callers that search try one position after another.
//
// Syntax in brief (the modifiers decide the details, see TRegExprModifier):
//   literal characters; "." any character; [set] and [^set] with ranges and class escapes;
//   (group) numbered by its opening parenthesis; a|b alternatives (an empty alternative is
//   dropped; a group with none never matches); "^" "$" line start/end; quantifiers * + ? {n}
//   {n,} {n,m}, lazy with a trailing "?" (and all lazy with g off); (?i-x) modifier groups for
//   the rest of the alternative; (?#...) comments; escapes \a \e \f \n \r \t \xHH \x{HHHH}
//   (a code point; 0 is refused), classes \c \d \g \h \k \l \s \w and their complements in
//   upper case, assertions \A \Z \b \B, \z for one line break (CRLF as a unit), back-references
//   \1 to \9; any other escaped character stands for itself. A ")" that closes no group ends the
//   pattern. A "*" "+" "?" or "{" with no atom before it is literal.
//
// Text is UTF-16; a surrogate pair is one character to every atom. Matching gives up with "no
// match" after StepBudget atom visits plus StepsPerCharPerNode for each node of the pattern and
// each character the match could reach, so patterns with nested repetitions cannot hang the
// caller while a match whose work grows linearly with the text it covers is never cut off.
//
// Compiling raises EvxRegExprError with one of the fixed messages below. One object serves one
// match at a time: matching writes the group spans into the compiled tree.

#include "vxZRegExprTypes.h"

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>

class TreRootNode;

class TvxRegExpr {
    Q_GADGET
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(QString ModifierStr READ ModifierStr WRITE SetModifierStr)

public:
    static constexpr std::uint16_t DefaultModifiers = 59;
    static constexpr std::int64_t StepBudget = 1'000'000;
    static constexpr std::int64_t StepsPerCharPerNode = 4;

    TvxRegExpr();
    ~TvxRegExpr();
    // Copies take the pattern, the modifiers and the start filter; each object compiles its own
    // tree.
    TvxRegExpr(const TvxRegExpr &Other);
    TvxRegExpr &operator=(const TvxRegExpr &Other);
    void Assign(const TvxRegExpr &Source) { *this = Source; }

    QString Expression() const { return FExpression; }
    // Stores the pattern; it is compiled again on the next use.
    void SetExpression(const QString &Value);

    std::uint16_t ModifierMask() const { return FModifiers; }
    // Switches the bits of Mask on or off; the pattern is compiled again on the next use.
    void SetModifierBit(std::uint16_t Mask, bool On);
    // "(?" + the letters that are on + ("-" + the letters that are off, if any) + ")", letters in
    // the order i r s g m x: a new expression reads "(?irgmx-s)".
    QString ModifierStr() const;
    // Reads the same form back; letters it does not name keep their state. Raises
    // EvxRegExprError("Unexpected modifier") for anything else.
    void SetModifierStr(const QString &Value);

    // Parses the pattern with the current modifiers. On an error the tree is emptied and the
    // error raised. An empty pattern compiles to a tree without alternatives.
    void Compile();
    // Compiles if needed, ignoring errors: True for an empty pattern or one that does not compile.
    bool IsEmpty();

    // Tests the expression at Pos (1-based; below 1 counts as 1). Forwards the match starts with
    // the character at Pos; backwards with the character before Pos (pass the length + 1 to test
    // the end of the text). On success Pos moves behind the match (forwards) or to its first
    // character (backwards); on failure it stays. Compiles first when needed, so compile errors
    // reach the caller here. A Pos beyond the length + 1 never matches.
    //
    // Scan, when not 0, promises that every call under that number reads the same text: the walk
    // may then reuse what an earlier call of the scan read (the runs of a repeated character),
    // which keeps a caller that asks at each position of a long run linear. Results are the same.
    bool Match(QStringView S, int &Pos, bool Backward = false, std::uint64_t Scan = 0);
    // The number of characters (code units) of the match at Pos; 0 when there is none.
    int MatchLength(QStringView S, int Pos, bool Backward = false, std::uint64_t Scan = 0);
    // A quick look at the first character a match would consume (the one at Pos forwards, the
    // one before Pos backwards): false only when Match at Pos cannot succeed. Compiles first when
    // needed, ignoring errors: a pattern that does not compile can match nowhere. With the start
    // filter off it answers true wherever the pattern compiles.
    bool CanMatchAt(QStringView S, int Pos, bool Backward = false)
    {
        if (!FStart.Known)
            return CanMatchAtUncompiled(S, Pos, Backward);
        if (FStart.Never)
            return false;
        if (!FStartFilter || FStart.Open)
            return true;
        const qsizetype at = (Pos < 1 ? 1 : Pos) - (Backward ? 2 : 1);
        if (at < 0 || at >= S.size())
            return false;
        const char16_t u = S[at].unicode();
        return u >= 256 || ((FStart.Bits[u >> 6] >> (u & 63)) & 1u);
    }

    // On (the default), matching passes over alternatives and continuations that cannot begin
    // with the character at hand. Off, every one is tried; the results are the same either way,
    // only the time differs.
    bool StartFilter() const { return FStartFilter; }
    void SetStartFilter(bool On) { FStartFilter = On; }

    // Occurrences of repeated one-character atoms read by all matches so far: a measure of the
    // work that grows with the text.
    std::int64_t RepeatReads() const { return FRepeatReads; }
    // Whether the last match gave up on the step budget or the depth limit: its "no match" is
    // then not an answer about the text.
    bool GaveUp() const { return FGaveUp; }
    // Whether the answer of the last match depended on where S ends: over a text that goes on
    // behind S it could differ. False means the match read nothing of the end, so S may be the
    // first part of a longer text, cut anywhere behind what the match looked at.
    bool ReachedEnd() const { return FReachedEnd; }

    // The number of groups of the compiled pattern, group 0 (the whole match) included.
    int GroupCount() const;
    // The span of group Index in the last match (1-based, End exclusive); false when the group
    // does not exist or did not take part.
    bool GetGroupSpan(int Index, int &Start, int &End) const;
    // The text of group Index of the last match taken from S (0 = the whole match); empty when
    // the group does not exist or did not take part.
    QString GetGroupText(QStringView S, int Index) const;
    // A replacement for the last match: \0 to \9 give the group's text, \a \e \f \n \r \t give
    // their control characters, \xHH and \x{HHHH} a character, a backslash before any other
    // character gives that character, a trailing backslash is kept; the rest is copied.
    QString Substitute(QStringView S, QStringView Template) const;

private:
    QString FExpression;
    std::uint16_t FModifiers = DefaultModifiers;
    bool FStartFilter = true;
    std::unique_ptr<TreRootNode> FRoot;
    int FNodeCount = 0; // of the compiled tree, for the step budget
    std::int64_t FRepeatReads = 0;
    bool FGaveUp = false;
    bool FReachedEnd = false;

    // What a match of the compiled pattern can begin with, taken from the tree by Compile so that
    // CanMatchAt needs no call: the characters below 256 a match may consume first (Bits); Open
    // when nothing can be ruled out; Never when the tree has no alternatives.
    struct TStartChars {
        bool Known = false;
        bool Never = false;
        bool Open = false;
        std::uint64_t Bits[4] = {0, 0, 0, 0};
    };
    TStartChars FStart;

    bool CanMatchAtUncompiled(QStringView S, int Pos, bool Backward);
    // Drops the compiled tree (and with it what a match can begin with).
    void ClearTree();
};
