/*
 * Asks for a line number and keeps a history of the numbers accepted. ShowGotoLineDlg creates the
 * form, sets the limit, fills the list and shows it modally; done checks the entry, and after an
 * OK the number is copied to the caller and added to the history. The limit must be set before the
 * form is shown, because done compares against it. The history is one list shared by all calls.
 */
#include "vxGoLineDlg.h"

#include "vxSysDialogs.h"

#include "Prompts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TvxGotoLineDlg::TvxGotoLineDlg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("vxGotoLineDlg"));
    setWindowTitle(QStringLiteral("Go to Line Number"));

    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::StyledPanel);
    FCombo = new QComboBox(bevel);
    FCombo->setObjectName(QStringLiteral("Combo"));
    FCombo->setEditable(true);
    FCombo->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is what is taken: an inline completion from the history would turn "1" into "10".
    FCombo->setCompleter(nullptr);
    auto *label = new QLabel(QStringLiteral("&Enter new line number:"), bevel);
    label->setBuddy(FCombo);
    auto *row = new QHBoxLayout(bevel);
    row->addWidget(label);
    row->addWidget(FCombo, 1);

    auto *ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bevel);
    layout->addLayout(buttons);
}

void TvxGotoLineDlg::showEvent(QShowEvent *Event)
{
    FCombo->setFocus();
    if (FCombo->lineEdit())
        FCombo->lineEdit()->selectAll();
    QDialog::showEvent(Event);
}

// An OK passes two checks, first for an integer and then for the range; a failure shows its
// message and returns without closing. With a limit of 120, "120" is accepted, while "0" and "121"
// are refused. Other results skip the checks.
void TvxGotoLineDlg::done(int Result)
{
    if (Result == QDialog::Accepted) {
        const QString text = FCombo->currentText();
        int line = 0;
        if (!TryStrToInt(text, line)) {
            platform::Prompts().MessageDlg(InvalidIntegerMessage(text), mtError, mbOK);
            return;
        }
        if (line < 1 || line > FMaxLine) {
            platform::Prompts().MessageDlg(
                QStringLiteral("Line number must be between 1 and %d").replace(QStringLiteral("%d"), QString::number(FMaxLine)),
                mtError, mbOK, QStringLiteral("Error"));
            return;
        }
        // Set only after both checks, so a refused entry leaves FLine as it was.
        FLine = line;
    }
    QDialog::done(Result);
}

// Holds the numbers from oldest to newest. The list is created on first use and lasts until the
// program ends.
QList<int> &GotoLineHistory()
{
    static QList<int> history;
    return history;
}

void AddToGotoLineHistory(int Line)
{
    QList<int> &history = GotoLineHistory();
    // Removing the number first moves a repeated one to the end instead of storing it twice: 5, 9,
    // 12 with 9 added becomes 5, 12, 9.
    history.removeAll(Line);
    history.append(Line);
    while (history.size() > GotoLineHistoryLimit)
        history.removeFirst();
}

// Line supplies the number shown at first and receives the accepted one. It is unchanged when the
// result is false.
bool ShowGotoLineDlg(int &Line, int MaxLine, QWidget *Parent)
{
    auto *dialog = new TvxGotoLineDlg(Parent);
    // Becomes null if the dialog is destroyed while it is shown, for example together with its
    // parent. The result is then false and the delete below does nothing.
    const QPointer<TvxGotoLineDlg> guard = dialog;
    dialog->SetMaxLine(MaxLine);
    const QList<int> &history = GotoLineHistory();
    // Walks backwards so that the newest number heads the drop-down list.
    for (auto it = history.crbegin(); it != history.crend(); ++it)
        dialog->Combo()->addItem(QString::number(*it));
    // Comes after the items, since filling an empty combo box can put its first entry in the edit
    // field.
    dialog->Combo()->setEditText(QString::number(Line));
    const bool ok = platform::Prompts().ShowModal(dialog) == mrOk && guard;
    if (ok) {
        Line = guard->Line();
        AddToGotoLineHistory(Line);
    }
    delete guard;
    return ok;
}
