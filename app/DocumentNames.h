#pragma once
// The names a document declares, for the completion popups: the functions it defines and the
// variables it uses, read from the analysis of the PHP lexer.
//
// TGrowingNameList keeps a popup's items only growing: a name is appended once, with its display
// row, and stays when it disappears from the document. A set beside the items answers "already
// an item" in constant time, so a large document costs one pass over its names per showing.

#include <QSet>
#include <QString>
#include <QStringList>

class TClientSyntAnalyzer;
class TStrings;

namespace documentnames {

// The object name of the PHP lexer, the token type of its variables and the block rule of its
// function declarations.
inline constexpr char PhpLexerName[] = "SyntAnal16";
inline constexpr int VariableTokenType = 11;
inline constexpr char FunctionsRule[] = "functions";

// For each "functions" range, the text of the token after its first one (the declared name), in
// text order, repeats included.
QStringList FunctionNames(const TClientSyntAnalyzer &Results, const QString &Text);
// The text of every variable token of the PHP lexer with every "$" removed, in text order,
// repeats included. The token that reaches the offset Typing (the one being typed) is left out.
QStringList VariableNames(const TClientSyntAnalyzer &Results, const QString &Text, int Typing = -1);

} // namespace documentnames

class TGrowingNameList {
public:
    // CaseSensitive false: names differing only in case are one item (PHP's function names).
    explicit TGrowingNameList(bool CaseSensitive) : FCaseSensitive(CaseSensitive) {}

    // Takes the items a popup already has as known names.
    void Know(const QStringList &Items);
    bool Contains(const QString &Name) const { return FNames.contains(Key(Name)); }
    // Appends each name that is not yet an item to Items, and Prefix + name to Display; answers
    // how many were appended.
    int Append(const QStringList &Names, const QString &Prefix, TStrings *Items, TStrings *Display);

private:
    QString Key(const QString &Name) const { return FCaseSensitive ? Name : Name.toCaseFolded(); }

    bool FCaseSensitive;
    QSet<QString> FNames;
};
