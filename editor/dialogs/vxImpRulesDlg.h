#pragma once
// "Import Rules/Styles": copies chosen styles or rules of other lexers of the library into the
// collection being edited. The source of each lexer is its collection of the target's kind:
// Formats for styles, TokenRules, BlockRules, SubAnalyzers for sub-lexer rules.
//
// The caller sets the library, then the target (which lists the lexers); the dialog may be kept
// and shown again, each time with nothing checked. OK appends a copy of every checked item, in
// list order, to the target.

#include <QDialog>
#include <QList>
#include <QPointer>

class QListWidget;
class QPushButton;
class TSyntAnalyzer;
class TSyntaxManager;
class TSyntCollection;

class TImportRules : public QDialog {
    Q_OBJECT
public:
    explicit TImportRules(QWidget *Parent = nullptr);

    TSyntaxManager *Library() const;
    void SetLibrary(TSyntaxManager *Value);
    TSyntCollection *Collection() const;
    // Attaches the target and lists the lexers that have items of its kind; the first is chosen.
    void SetCollection(TSyntCollection *Target);

    // Shows the dialog; true when it was closed with OK (the items are imported then).
    bool Execute();

    // The collection of Lexer that a target like Target imports from; null for any other kind.
    static TSyntCollection *SourceOf(const TSyntAnalyzer *Lexer, const TSyntCollection *Target);

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void FillItems();
    void UncheckAll();
    void UpdateOK();
    void ImportChecked();

    QPointer<TSyntaxManager> FLibrary;
    QPointer<TSyntCollection> FTarget;
    QList<QPointer<TSyntAnalyzer>> FSources; // the lexer of each row of the lexer list
    QListWidget *FLexers;
    QListWidget *FItems;
    QPushButton *FOK;
};
