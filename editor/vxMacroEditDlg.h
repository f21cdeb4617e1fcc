#pragma once
// "Macros Edit": edits a copy of a recorder's macros - names, order, commands and their data -
// imports and exports ".mcs" files, and may pick a macro to play.

#include <QDialog>
#include <QPoint>

#include <functional>

class QAbstractItemView;
class QListWidget;
class QPushButton;
class QTreeWidget;
class TvxMacroRecorder;

// Moves rows of one item view by dragging with the left button: pressing on a row, moving past
// the drag distance and releasing on another row calls Move(from, to). CanDrag decides, at the
// first move, whether the pressed row may be dragged; the view handles every other press.
class TItemDragMover : public QObject {
    Q_OBJECT
public:
    TItemDragMover(QAbstractItemView *View, std::function<bool(int Row)> CanDrag,
                   std::function<void(int From, int To)> Move);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void Reset();

    QAbstractItemView *FView;
    QWidget *FViewport; // compared only: events arrive while the view is being destroyed
    std::function<bool(int)> FCanDrag;
    std::function<void(int, int)> FMove;
    int FFrom = -1;
    QPoint FPressPos;
    enum { Undecided, Refused, Candidate, Dragging } FState = Undecided;
};

class TvxMacroEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TvxMacroEditDlg(QWidget *Parent = nullptr);

    // The dialog's own recorder, which holds the macros edited.
    TvxMacroRecorder *Recorder() const { return FRecorder; }
    // Fills the lists from the recorder (after it was given macros) and selects the first macro.
    void Reload();
    void SetAllowPlay(bool Value);
    // The macro chosen with Play, -1 when none was.
    int PlayIndex() const { return FPlayIndex; }

private:
    int CurrentMacro() const;
    QList<int> SelectedCommands() const;
    void FillMacros(int Select);
    void FillCommands(const QList<int> &Select);
    void UpdateActions();
    // Runs a handler; an error it raises is shown and the lists show what the recorder holds.
    void Guarded(const std::function<void()> &Step);

    void PlayMacro();
    void RenameMacro();
    void DeleteMacro();
    void AddMacro();
    void ChangeCommand();
    void AddCommand();
    void DeleteCommands();
    void ClearCommands();
    void ImportMacros();
    void ExportMacros();

    TvxMacroRecorder *FRecorder;
    QListWidget *FMacros;
    QTreeWidget *FCommands;
    QPushButton *FPlay;
    QPushButton *FRename;
    QPushButton *FDelete;
    QPushButton *FAdd;
    QPushButton *FCmdChange;
    QPushButton *FCmdAdd;
    QPushButton *FCmdDelete;
    QPushButton *FCmdClear;
    bool FAllowPlay = true;
    bool FUpdating = false;
    int FPlayIndex = -1;
};

// Edits Recorder's macros in "Macros Edit" (playing allowed when Recorder has a control and
// AllowPlay). On OK Recorder takes the dialog's macros and plays the one chosen, if any; True.
// Cancel leaves Recorder as it was; False. False for a null Recorder.
bool ShowMacrosEditDlg(TvxMacroRecorder *Recorder, bool AllowPlay);
