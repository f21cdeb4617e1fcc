#pragma once
// Reads a pattern into the node tree of vxZRegExprNodes.h. Used by TvxRegExpr::Compile only.
//
// The reader keeps a cursor on the pattern. Moving to the next pattern character always moves
// one code unit and then, while the x modifier is on, skips white space and "#" comments up to
// the end of the line; the character after a backslash is taken as it is, so "\ " is a blank.
// Modifiers are read where they stand: every node keeps what applied at its place.

#include <QString>
#include <cstdint>
#include <memory>

class TRENodeBase;
class TreBranchNode;
class TreRootNode;
class TreSubExpr;
class TCharSetNode;

class TreParser {
public:
    TreParser(const QString &Pattern, std::uint16_t Modifiers, TreRootNode &Root);
    // Fills the root; raises EvxRegExprError. The caller empties the root on an error.
    void Parse();

private:
    static constexpr int kMaxNesting = 1000;

    bool AtEnd() const { return FPos >= FPattern.size(); }
    char16_t Cur() const { return FPattern[FPos].unicode(); }
    // The current character; the end of the pattern raises "Unexpected end of expression".
    char16_t Require() const;
    void Advance();
    void AdvanceRaw() { ++FPos; }
    void SkipIgnored();
    bool On(std::uint16_t Bit) const { return (FMods & Bit) != 0; }
    [[noreturn]] static void Fail(const QString &Message);

    // The literal character at the cursor: a surrogate pair is read as one code point. Leaves
    // the cursor on its last code unit.
    char32_t TakeCodePoint();

    void ParseAlternatives(TreSubExpr &Group);
    void ParseBranch(TreBranchNode &Branch, TreSubExpr &Group);
    // "(" at the cursor: a group, a comment or a modifier group. Returns the group node, or null
    // for the other two.
    std::unique_ptr<TRENodeBase> ParseParen(TreSubExpr &Group);
    std::unique_ptr<TRENodeBase> ParseEscape(TreSubExpr &Group);
    std::unique_ptr<TRENodeBase> ParseSet(TreSubExpr &Group);
    void ParseQuantifier(TRENodeBase &Node);
    int ReadNumber();
    // After "\x" (cursor on the "x"): the character's code point; leaves the cursor on the last
    // character of the escape.
    char32_t ReadHexEscape();
    char16_t ClassLetter(char16_t Letter) const;

    const QString &FPattern;
    qsizetype FPos = 0;
    std::uint16_t FMods;
    TreRootNode &FRoot;
    int FNesting = 0;
};
