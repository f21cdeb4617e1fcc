/*
 * Edits an auto-replace tool through a modal dialog. LoadFrom copies the tool's flags and items
 * into the widgets and SaveTo copies them back; ShowAutoReplaceDlg runs the two around the modal
 * call, so a cancelled dialog leaves the tool as it was. The items are edited as one text in a
 * memo whose lexer is tuned to the tool's separator. LoadFrom has to run before the dialog is
 * shown, since the constructor knows nothing of the tool.
 */
#include "vxAutoReplDlg.h"

#include "vxAutoReplace.h"
#include "vxMemoStrings.h"
#include "vxReplaceLexers.h"
#include "vxSyntMemo.h"
#include "vxTabList.h"

#include "Prompts.h"
#include "TFont.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QCheckBox *CheckBox(const QString &Caption, const char *Name, QWidget *Parent)
{
    auto *box = new QCheckBox(Caption, Parent);
    box->setObjectName(QLatin1String(Name));
    return box;
}

QPushButton *Button(const QString &Caption, const char *Name, QWidget *Parent)
{
    auto *button = new QPushButton(Caption, Parent);
    button->setObjectName(QLatin1String(Name));
    return button;
}

} // namespace

QString DelimiterExpression(QChar Separator)
{
    const ushort code = Separator.unicode();
    if (code <= 32)
        return QString();
    // Only the digits go through toUpper, so the x of the escape stays lower case: '=' (0x3D)
    // gives \x3D and U+2192 gives \x{2192}. Writing the code instead of the character keeps a
    // separator such as '|' or '.' from acting as an operator of the expression.
    if (code <= 0xFF)
        return QStringLiteral("\\x") + QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("\\x{") + QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper() + QLatin1Char('}');
}

TAutoReplDlg::TAutoReplDlg(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("AutoReplDlg"));
    setWindowTitle(QStringLiteral("Auto Replace Items"));
    setSizeGripEnabled(true);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedWidth(141);
    FEnabled = CheckBox(QStringLiteral("&Enabled"), "cbEnabled", panel);
    FIgnoreCase = CheckBox(QStringLiteral("&Ignore case"), "cbIgnoreCase", panel);
    FMaintainCase = CheckBox(QStringLiteral("&Maintain case"), "cbMaintainCase", panel);
    FCaseConsistency = CheckBox(QStringLiteral("C&ase Consistency"), "cbCaseConsistency", panel);
    auto *ok = Button(QStringLiteral("&OK"), "btnOK", panel);
    ok->setDefault(true);
    auto *cancel = Button(QStringLiteral("&Cancel"), "btnCancel", panel);
    auto *panelLayout = new QVBoxLayout(panel);
    for (QWidget *w : {static_cast<QWidget *>(FEnabled), static_cast<QWidget *>(FIgnoreCase),
                       static_cast<QWidget *>(FMaintainCase), static_cast<QWidget *>(FCaseConsistency)})
        panelLayout->addWidget(w);
    panelLayout->addStretch(1);
    panelLayout->addWidget(ok);
    panelLayout->addWidget(cancel);

    FLexer = CreateAutoReplaceLexer(this);
    FItems = new TSyntaxMemo(this);
    FItems->setObjectName(QStringLiteral("SyntaxMemo1"));
    FItems->Font()->SetName(QStringLiteral("Courier New"));
    // Whatever stops the memo starts with are cleared first, so 16 and 18 are the only ones left.
    FItems->TabList()->Clear();
    FItems->TabList()->Add(16);
    FItems->TabList()->Add(18);
    FItems->SetTabMode(tmTabChar);
    FItems->SetSyntaxAnalyzer(FLexer);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(FItems, 1);
    resize(377, 322);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Each call puts its second widget right after its first, so the chain is built front to back:
    // check boxes, buttons, then the items.
    setTabOrder(FEnabled, FIgnoreCase);
    setTabOrder(FIgnoreCase, FMaintainCase);
    setTabOrder(FMaintainCase, FCaseConsistency);
    setTabOrder(FCaseConsistency, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, FItems);
}

void TAutoReplDlg::LoadFrom(const TSyntAutoReplace *Tool)
{
    FEnabled->setChecked(Tool->Enabled());
    FIgnoreCase->setChecked(Tool->IgnoreCase());
    FMaintainCase->setChecked(Tool->MaintainCase());
    FCaseConsistency->setChecked(Tool->CaseConsistancy());
    // Rule 0 is treated as the separator rule. The count is tested so that a lexer without rules
    // is not indexed.
    if (FLexer->TokenRules()->Count() > 0)
        FLexer->TokenRules()->GetItems(0)->SetExpression(DelimiterExpression(Tool->Separator()));
    FItems->GetLines()->SetTextStr(Tool->Items()->ToStringList().join(QStringLiteral("\r\n")));
}

void TAutoReplDlg::SaveTo(TSyntAutoReplace *Tool) const
{
    Tool->SetEnabled(FEnabled->isChecked());
    Tool->SetIgnoreCase(FIgnoreCase->isChecked());
    Tool->SetMaintainCase(FMaintainCase->isChecked());
    Tool->SetCaseConsistancy(FCaseConsistency->isChecked());
    Tool->Items()->SetText(FItems->GetText());
}

bool ShowAutoReplaceDlg(TSyntAutoReplace *Tool)
{
    if (!Tool)
        return false;
    QWidget *parent = Tool->SyntMemo() ? Tool->SyntMemo()->window() : nullptr;
    // The parent owns the dialog and may be destroyed while the modal loop runs; the guarded
    // pointer then turns null instead of dangling.
    QPointer<TAutoReplDlg> dialog = new TAutoReplDlg(parent);
    dialog->LoadFrom(Tool);
    const QPointer<TSyntAutoReplace> tool(Tool);
    // ShowModal is evaluated first, so both pointers are tested after the loop has ended. If the
    // dialog or the tool went away meanwhile, the result is False and SaveTo is not called.
    const bool ok = platform::Prompts().ShowModal(dialog) == mrOk && dialog && tool;
    if (ok)
        dialog->SaveTo(Tool);
    // Deleting null does nothing, which covers a dialog already destroyed with its parent.
    delete dialog.data();
    return ok;
}
