#pragma once
// "Go to Line Number": asks for a line number between 1 and a maximum, proposing the last twenty
// numbers chosen (newest first). The history lives for the whole program run.

#include <QDialog>
#include <QList>

class QComboBox;
class QPushButton;

class TvxGotoLineDlg : public QDialog {
    Q_OBJECT
public:
    explicit TvxGotoLineDlg(QWidget *Parent = nullptr);

    QComboBox *Combo() const { return FCombo; }
    int MaxLine() const { return FMaxLine; }
    void SetMaxLine(int Value) { FMaxLine = Value; }
    // The number accepted with OK.
    int Line() const { return FLine; }

    // OK only with a number in 1 .. MaxLine; otherwise says why and stays open.
    void done(int Result) override;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    QComboBox *FCombo;
    int FMaxLine = 0;
    int FLine = 0;
};

// The numbers chosen in this run, newest last, at most GotoLineHistoryLimit.
QList<int> &GotoLineHistory();
inline constexpr int GotoLineHistoryLimit = 20;
// Moves Line to the newest end (an equal entry goes), dropping the oldest beyond the limit.
void AddToGotoLineHistory(int Line);

// Shows the dialog with Line proposed; on OK Line is the number chosen, it enters the history and
// the answer is true.
bool ShowGotoLineDlg(int &Line, int MaxLine, QWidget *Parent = nullptr);
