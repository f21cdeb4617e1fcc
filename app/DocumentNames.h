#pragma once
// The names a document declares, for the completion popups: the functions it defines and the
// variables it uses, read from the analysis of the PHP lexer.
//
// TGrowingNameList keeps a popup's items only growing: a name is appended once, with its display
// row, and stays when it disappears from the document. A set beside the items answers "already
// an item" in constant time; the names are looked up where they stand in the text, without copies.
// Since names only come, a later showing need only walk the tokens from the first edit on
// (TEditedSpan).

#include <QString>
#include <QStringList>
#include <QHashFunctions>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TClientSyntAnalyzer;
class TStrings;

namespace documentnames {

// The object name of the PHP lexer, the token type of its variables and the block rule of its
// function declarations.
inline constexpr char PhpLexerName[] = "SyntAnal16";
inline constexpr int VariableTokenType = 11;
inline constexpr char FunctionsRule[] = "functions";

// Called with each name; a name stays valid until the visitor is called with an empty view,
// which a walk does after a name it had to build (the others stand in the text).
using TNameVisitor = std::function<void(QStringView Name)>;

// For each "functions" range, the text of the token after its first one (the declared name), in
// text order, repeats included.
void ForEachFunctionName(const TClientSyntAnalyzer &Results, const QString &Text, const TNameVisitor &Visit);
// The text of every variable token of the PHP lexer with every "$" removed, in text order,
// repeats included. The token that reaches the offset Typing (the one being typed) is left out,
// and so are the tokens that end before the offset From (read at an earlier walk).
void ForEachVariableName(const TClientSyntAnalyzer &Results, const QString &Text, int Typing,
                         const TNameVisitor &Visit, int From = 0);

} // namespace documentnames

class TGrowingNameList {
public:
    // CaseSensitive false: names differing only in case are one item (PHP's function names).
    explicit TGrowingNameList(bool CaseSensitive) : FCaseSensitive(CaseSensitive) {}
    TGrowingNameList(const TGrowingNameList &) = delete;
    TGrowingNameList &operator=(const TGrowingNameList &) = delete;

    // Takes the items a popup already has as known names.
    void Know(const QStringList &Items);
    bool Contains(QStringView Name) const;
    // Appends each name that Names visits and that is not yet an item to Items, and Prefix +
    // name to Display; answers how many were appended.
    int Append(const std::function<void(const documentnames::TNameVisitor &)> &Names, const QString &Prefix,
               TStrings *Items, TStrings *Display);

private:
    // One slot of the open-addressed table: the upper half of the key's hash (0: empty) and where
    // the key stands in the arena (its length in two units, then its characters). Every name of a
    // large document is looked up at each showing: the table (8 bytes a slot) and the keys are
    // kept in two flat blocks that stay in the cache.
    struct TSlot {
        std::uint32_t Tag = 0;
        std::uint32_t Offset = 0;
    };
    static std::size_t HashOf(QStringView Key) { return qHash(Key); }
    static std::uint32_t TagOf(std::size_t Hash)
    {
        const auto tag = std::uint32_t(std::uint64_t(Hash) >> 32);
        return tag == 0 ? 1 : tag;
    }
    // The slot of Key, or the empty slot where it would go.
    std::size_t Find(QStringView Key, std::size_t Hash) const;
    bool ContainsKey(QStringView Key) const;
    // Remembers a name; false when it was known. Hash: of the name as the key (case-sensitive).
    bool Insert(QStringView Name);
    bool InsertKey(QStringView Key, std::size_t Hash);
    void Grow();

    bool FCaseSensitive;
    std::vector<char16_t> FArena;     // the keys (case-folded unless case-sensitive), one after another
    std::vector<TSlot> FSlots;        // a power of two long, at most three quarters full
    std::size_t FCount = 0;
};
