#pragma once
// "Auto Replace Items": edits the items of an auto-replace tool and its four case and switch
// options. The items editor is highlighted by a small lexer that marks the word, the separator
// and the replacement of each line.

#include <QDialog>

class QCheckBox;
class TSyntAnalyzer;
class TSyntAutoReplace;
class TSyntaxMemo;

class TAutoReplDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAutoReplDlg(QWidget *Parent = nullptr);

    // Shows Tool's options and items, with the separator rule adapted to Tool's separator.
    void LoadFrom(const TSyntAutoReplace *Tool);
    // Writes the four options and the items back (the separator and the rest stay).
    void SaveTo(TSyntAutoReplace *Tool) const;

    TSyntaxMemo *ItemsEditor() const { return FItems; }
    TSyntAnalyzer *Lexer() const { return FLexer; }

private:
    QCheckBox *FEnabled;
    QCheckBox *FIgnoreCase;
    QCheckBox *FMaintainCase;
    QCheckBox *FCaseConsistency;
    TSyntaxMemo *FItems;
    TSyntAnalyzer *FLexer;
};

// The expression of the separator rule: "\x" and two upper-case hex digits up to 0xFF, "\x{HHHH}"
// above; empty for a blank or a control character.
QString DelimiterExpression(QChar Separator);

// Edits Tool in "Auto Replace Items"; True on OK. False for a null Tool.
bool ShowAutoReplaceDlg(TSyntAutoReplace *Tool);
