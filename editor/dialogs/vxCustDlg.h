#pragma once
// "Syntax Highlighting": the styles of one lexer next to its sample text. It works on the copy of
// the lexer the engine hands to its CustomizeStyles hook, so every edit shows in the sample at
// once; OK keeps the copy (the engine assigns it back), Cancel drops it. A click in the sample
// selects the style of the token under the mouse and goes no further, so the sample's caret and
// selection stay.

#include <QDialog>

class QListWidget;
class TSyntAnalyzer;
class TSyntaxMemo;
class TSyntStyleFrame;

class TCustomSyntDlg : public QDialog {
    Q_OBJECT
public:
    // Lexer is the copy edited; it must outlive the dialog.
    explicit TCustomSyntDlg(TSyntAnalyzer &Lexer, QWidget *Parent = nullptr);
    ~TCustomSyntDlg() override;

    TSyntaxMemo *Sample() const { return FSample; }

private:
    void ElementChanged();
    void SampleClicked(QPoint Pixel);

    TSyntAnalyzer &FLexer;
    QListWidget *FElements;
    TSyntaxMemo *FSample;
    TSyntStyleFrame *FStyleFrame;
};

// The dialog on Copy; true for OK. The engine's CustomizeStyles hook.
bool CustomizeSyntStyles(TSyntAnalyzer &Copy);
// Makes CustomizeSyntStyles the engine's CustomizeStyles hook (the shell calls it at start-up).
void InstallCustomizeStylesHook();
