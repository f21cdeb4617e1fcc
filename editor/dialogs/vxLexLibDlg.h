#pragma once
// "Syntax Lexer Library": manages the lexer library as a whole. Unlike the other lexer dialogs it
// works on the library itself: every step takes effect at once and closing commits nothing.
// Open and save library files, new lexer, lexer properties, copy, import and export of single
// lexers, delete, clear; a row's check box is "not Internal"; rows are reordered by dragging;
// Ctrl+K copies an HTML overview of the library.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class TLibSyntAnalyzer;
class TSyntAnalyzer;
class TSyntaxManager;

class TLexerLibraryDlg : public QDialog {
    Q_OBJECT
public:
    explicit TLexerLibraryDlg(TSyntaxManager &Library, QWidget *Parent = nullptr);

    TSyntaxManager *Library() const;
    // The lexer of the selected row, or null.
    TLibSyntAnalyzer *SelectedLexer() const;

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // Rebuilds the rows from the library; the lexer selected before stays selected.
    void Refill();
    void ShowRow(QTreeWidgetItem *Row, const TLibSyntAnalyzer *Lexer);
    void SelectLexer(const TSyntAnalyzer *Lexer);
    void UpdateActions();
    // Runs a handler; an error it raises is shown.
    void Guarded(const std::function<void()> &Step);

    void OpenLibrary();
    void SaveLibrary();
    void NewLexer();
    // Frees a lexer added by a step that did not come through; Modified as before the step.
    void DropNewLexer(TLibSyntAnalyzer *Lexer, bool WasModified);
    void LexerProperties();
    void CopyLexer();
    void ImportLexer();
    void ExportLexer();
    void DeleteLexer();
    void ClearLibrary();
    void MoveSelectedTo(int To);
    void CopyOverview();

    QPointer<TSyntaxManager> FLibrary;
    QTreeWidget *FList;
    QAction *FOpen;
    QAction *FSave;
    QAction *FNew;
    QAction *FProperties;
    QAction *FCopy;
    QAction *FImport;
    QAction *FExport;
    QAction *FDelete;
    QAction *FClear;
    QAction *FClose;
    bool FUpdating = false;
};

// The library's overview as Ctrl+K copies it: per lexer, in library order, "<tr>", seven cells
// "<td>...</td>" (name, extensions, the numbers of styles, token rules, block rules and sub-lexer
// rules, then Date) and "</tr>", each line ended by CR LF. The cells' text is HTML-escaped.
QString LexerLibraryOverview(const TSyntaxManager &Library, const QString &Date);

// Reads a library file into Library only when the whole file can be read (errors the user chose
// to skip aside): the file goes into a scratch library first. An unreadable file or a load that
// stopped raises its error and leaves Library as it was.
void LoadLexerLibraryWhole(TSyntaxManager &Library, const QString &FileName);

// Shows the dialog modally on Library.
void ShowLexerLibraryDlg(TSyntaxManager &Library);
// Makes the dialog the one the engine opens for a library (TSyntaxManager::Customize). The
// program calls it once at start-up.
void InstallLexerLibraryDialog();
