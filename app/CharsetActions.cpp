// The character-set menu of the current editor.
#include "CharsetActions.h"

#include "EditorFrame.h"
#include "Guard.h"
#include "OrvishMain.h"

#include "vxMemoStrings.h"
#include "vxSyntMemo.h"

#include "Prompts.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

// A negative number marks a separator, whose caption is null, so test Charset before reading
// Caption. Zero is a real character set here.
constexpr TCharsetItem kItems[] = {
    {"Default", 1},       {"Western", 0},         {nullptr, -1},      {"Cirillic", 204},    {"Hebrew", 177},
    {"Arabic", 178},      {"Greek", 161},         {"Turkish", 162},   {"Baltic", 186},      {"Central Europe", 238},
    {"Vietnamese", 163},  {nullptr, -1},          {"JOHAB", 130},     {"THAI", 222},        {"GB2312", 134},
    {"CHINESEBIG5", 136}, {"SHIFTJI", 128},       {"HANGEUL", 129},   {nullptr, -1},        {"MAC", 77},
    {"OEM", 255},
};

QMenu *CharsetMenu(TOrvishMain &Main)
{
    return Main.findChild<QMenu *>(QStringLiteral("CharacterSet1"));
}

} // namespace

std::span<const TCharsetItem> CharsetItems()
{
    return kItems;
}

// Needs the menu CharacterSet1 to exist already below the main form; without it nothing is
// installed.
void InstallCharsetActions(TOrvishMain &Main)
{
    QMenu *menu = CharsetMenu(Main);
    if (!menu)
        return;
    // The group is exclusive, so checking one item clears the one before. The menu owns it.
    auto *group = new QActionGroup(menu);
    for (const TCharsetItem &item : kItems) {
        if (item.Charset < 0) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(QLatin1String(item.Caption));
        action->setObjectName(QStringLiteral("Charset%1").arg(item.Charset));
        action->setData(item.Charset);
        action->setCheckable(true);
        action->setActionGroup(group);
        QObject::connect(action, &QAction::triggered, &Main, [&Main, charset = item.Charset] {
            app::Guarded("SetEditorCharset", [&Main, charset] { SetEditorCharset(Main, charset); });
            Main.RequestUpdate();
        });
    }
    Main.BindAction(QStringLiteral("CharacterSet1"), nullptr);
}

void UpdateCharsetMenu(TOrvishMain &Main)
{
    QMenu *menu = CharsetMenu(Main);
    if (!menu)
        return;
    TCustomSyntaxMemo *memo = Main.CurrentMemo();
    menu->menuAction()->setEnabled(memo != nullptr);
    if (!memo)
        return;
    const int charset = memo->Charset();
    // setChecked does not emit triggered, so refreshing the marks never runs SetEditorCharset. A
    // character set without an item leaves them all unchecked.
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            action->setChecked(action->data().toInt() == charset);
}

// The new set is stored before the question is asked, because the reload decodes with it.
// Answering No therefore keeps the new set and leaves the text as it is.
void SetEditorCharset(TOrvishMain &Main, int Charset)
{
    TCustomSyntaxMemo *memo = Main.CurrentMemo();
    // Picking the item that is already checked ends here, without a question.
    if (!memo || memo->Charset() == Charset)
        return;
    memo->SetCharset(Charset);
    TEditorFrame *frame = Main.GetActiveFrame();
    // Only a document with a file and text format 0 depends on the code page when read, so the
    // others take the new number without a reload.
    if (!frame || frame->IsUntitled() || memo->GetLines()->TextFormat() != 0)
        return;
    QString question = QStringLiteral("Do you want to reload file with new settings?");
    // Reloading throws the edits away: say so before the user answers.
    if (frame->GetModified())
        question += QStringLiteral("\r\nUnsaved changes will be lost.");
    if (platform::Prompts().MessageDlg(question, mtConfirmation, mbYesNo) != mrYes)
        return;
    frame->LoadFromFile(frame->FFileName);
    Main.UpdateStatusBar(frame->EditorMaster);
}
