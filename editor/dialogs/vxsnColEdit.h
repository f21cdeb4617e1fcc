#pragma once
// The frame that edits any collection of named rule or style items: the list of names (drag to
// reorder), adding, deleting, moving, disabling, renaming and importing. While no entry is
// selected, the other controls on the frame's parent are disabled, except those that carry the
// KeepEnabledProperty (the dialogs' OK and Cancel).

#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
class TSyntCollection;
class TSyntCollectionItem;

// A widget with this property set to true stays usable when the collection frame disables its
// neighbours.
inline constexpr char KeepEnabledProperty[] = "KeepEnabled";

class TSyntColFrame : public QWidget {
    Q_OBJECT
public:
    using TFrameEvent = std::function<void(TSyntColFrame *Sender)>;
    // Opens the rule import dialog for Collection (the lexer library dialog's unit provides it);
    // true when the user confirmed and items were imported. Without a hook, "Import items" does
    // nothing.
    using TImportHook = std::function<bool(QWidget *Owner, TSyntCollection *Collection)>;

    explicit TSyntColFrame(QWidget *Parent = nullptr);

    TSyntCollection *Collection() const { return FCollection; }
    // Attaches the collection (or none) and refills the list.
    void SetCollection(TSyntCollection *Collection);
    // The selected item; null without a selection (callers stop then).
    TSyntCollectionItem *GetSelectedItem() const;
    // Shows or hides the button panel and the name panel; without them the list is only browsed.
    void ShowListPanels(bool Value);
    // Enables or disables every control on the parent but this frame and the marked ones.
    void SetEditorsEnabled(bool Value);
    bool EditorsEnabled() const { return FEditorsEnabled; }
    // Refills the list from the collection, selecting the first entry.
    void Refill();

    // The selection, or the enabled state of an item, changed.
    TFrameEvent OnSelectItem;
    // An item's name was changed.
    TFrameEvent OnNameChanged;
    // Items were added, deleted, moved or imported.
    TFrameEvent OnListChanged;

    static TImportHook &ImportHook();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    int SelectedIndex() const;
    void SelectIndex(int Index);
    void SelectionChanged();
    void UpdateButtons();
    void MoveItem(int From, int To);
    void NewItem();
    void DeleteItem();
    void DeleteAll();
    void ToggleDisabled();
    void ImportItems();
    void StoreName();
    void Fire(const TFrameEvent &Event);

    QPointer<TSyntCollection> FCollection;
    bool FEditorsEnabled = true;
    bool FFilling = false;
    QListWidget *FList;
    QWidget *FTopPanel;
    QWidget *FBottomPanel;
    QPushButton *FDown;
    QPushButton *FDisable;
    QPushButton *FDeleteAll;
    QPushButton *FDelete;
    QPushButton *FNew;
    QPushButton *FUp;
    QPushButton *FImport;
    QLineEdit *FName;
};
