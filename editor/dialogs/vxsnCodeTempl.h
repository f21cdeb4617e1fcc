#pragma once
// The frame that lists and edits a lexer's code templates: a check list of the templates sorted
// by name (the check box is the template's Advanced flag), Add / Delete / Edit, and below a
// splitter the selected template's code in an editor control. The lexer dialog hosts it and
// highlights CodeEditor() with the lexer it edits.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCodeTemplate;
class TCodeTemplates;
class TSyntaxMemo;

class TSyntCodeTemplFrame : public QWidget {
    Q_OBJECT
public:
    explicit TSyntCodeTemplFrame(QWidget *Parent = nullptr);
    ~TSyntCodeTemplFrame() override;

    TCodeTemplates *Templates() const { return FTemplates; }
    // Attaches the collection (or none) and refills the list; nothing is selected then.
    void SetTemplates(TCodeTemplates *Value);
    // Raises an Exception with the message the user sees when Name cannot name a template: empty,
    // holding a blank or a control character, or taken by another template than Template
    // (compared ignoring case).
    void CheckShortcutName(const QString &Name, const TCodeTemplate *Template) const;

    TSyntaxMemo *CodeEditor() const { return FCode; }
    // The template of the selected row, or null.
    TCodeTemplate *SelectedTemplate() const;
    // Puts unsaved text of the code editor into the template it shows. Runs when the editor
    // loses the focus and before another row is shown; a host that commits without a change of
    // focus (the Enter key on its OK button) calls it first.
    void StoreCode();

private:
    void Refill();
    QTreeWidgetItem *AddRow(TCodeTemplate *Template);
    QTreeWidgetItem *RowOf(const TCodeTemplate *Template) const;
    void ShowRow(QTreeWidgetItem *Row, TCodeTemplate *Template);
    void SelectRow(QTreeWidgetItem *Row);
    // Any change of the list: the buttons, the code shown, the Advanced flag of a row's box.
    void ListChanged(QTreeWidgetItem *CheckedRow);
    // Runs a handler; an error it raises is shown.
    void Guarded(const std::function<void()> &Step);

    void AddTemplate();
    void EditTemplate();
    void DeleteTemplate();

    QPointer<TCodeTemplates> FTemplates;
    QPointer<TCodeTemplate> FShown; // the template whose code the editor holds
    QTreeWidget *FList;
    QPushButton *FAdd;
    QPushButton *FDelete;
    QPushButton *FEdit;
    TSyntaxMemo *FCode;
    bool FUpdating = false;
};
