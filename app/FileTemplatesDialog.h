#pragma once
// The "File Templates" dialog (TfrmFileTemplates): one page per new-document template of the
// profile's "templ" folder, each an editor with the template's lexer. OK writes every page back in
// page order; a write that fails is shown and keeps the dialog open (the pages before it stay
// written). Cancel writes nothing. The dialog lives only while it is shown.

#include <QDialog>

class QPushButton;
class QTabWidget;
class TOrvishMain;
class TSyntaxMemo;

class TfrmFileTemplates : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPageCount = 13;

    explicit TfrmFileTemplates(TOrvishMain &Main);

    QTabWidget *PageControl1 = nullptr;
    TSyntaxMemo *SyntaxMemo[kPageCount] = {}; // SyntaxMemo1 .. SyntaxMemo13, in tab order
    QPushButton *btn_OK = nullptr;
    QPushButton *btn_Cancel = nullptr;

    // Loads every page from its file (a missing file leaves the page empty).
    void FormShow();
    // Writes every page; closes with OK only when all were written.
    void btn_OKClick();
    void btn_CancelClick();

    // The template file of a page ("templ/..." under the profile).
    static QString TemplatePath(int Page);

private:
    void LoadTemplatePage(int Page);
    void SaveTemplatePage(int Page);

    TOrvishMain &FMain;
};

// Binds "Customize file templates..." (File > New and the "New document" drop-down): shows the
// dialog modally, then gives the lexer library back the active document's lexer.
void InstallFileTemplatesDialog(TOrvishMain &Main);
