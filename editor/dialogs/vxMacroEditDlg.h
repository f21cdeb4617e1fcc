#pragma once
// "Macros Edit": edits a copy of a recorder's macros - names, order, commands and their data -
// imports and exports ".mcs" files, and may pick a macro to play.

#include <QDialog>

class QListWidget;
class QPushButton;
class QTreeWidget;
class TvxMacroRecorder;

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
