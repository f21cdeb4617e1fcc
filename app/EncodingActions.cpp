// The encoding and line-break menus of the active document.
#include "EncodingActions.h"

#include "EditorFrame.h"
#include "OrvishMain.h"

#include "vxMemoStrings.h"
#include "vxSyntMemo.h"

#include <QAction>
#include <QMenu>

#include <span>

namespace {

// Action is the object name the menu action is found by; Value is the number TSyntMemoStrings
// takes and returns.
struct TValueItem {
    const char *Action;
    int Value;
};

constexpr TValueItem kEncodingItems[] = {{"ANSI1", 0}, {"Unicode2", 1}, {"SwappedUnicode1", 2}, {"UTF1", 3}};
// "Default" has no handler: it only shows that a document has no line-break style of its own.
constexpr TValueItem kFormatItems[] = {{"Default1", 0}, {"Windows1", 1}, {"Macintosh1", 2}, {"Unix1", 3}};

enum class TSetting { Encoding, Format };

int Current(TSyntMemoStrings &Lines, TSetting What)
{
    return What == TSetting::Encoding ? Lines.TextFormat() : Lines.LineBreakStyle();
}

// Changes the active document's line storage, then marks the frame modified and refreshes the
// status bar; without an active frame it does nothing.
void Apply(TOrvishMain &Main, TSetting What, int Value)
{
    TEditorFrame *frame = Main.GetActiveFrame();
    if (!frame)
        return;
    TSyntMemoStrings *lines = frame->EditorMaster->GetLines();
    // The value already in force must not mark the document modified: with UTF-8 (3) set,
    // SetEncoding(Main, 3) ends here.
    if (Current(*lines, What) == Value)
        return;
    if (What == TSetting::Encoding)
        lines->SetTextFormat(Value);
    else
        lines->SetLineBreakStyle(Value);
    // The tab's picture and the status bar follow the modified state.
    frame->SetModified(true);
    Main.UpdateStatusBar(frame->EditorMaster);
}

// The values within a table differ, so at most one item ends up checked: with Value 3,
// kFormatItems checks Unix1. A name without an action is skipped.
void CheckItems(TOrvishMain &Main, std::span<const TValueItem> Items, int Value)
{
    for (const TValueItem &item : Items)
        if (QAction *action = Main.Action(QLatin1String(item.Action)))
            action->setChecked(item.Value == Value);
}

void EnableMenu(TOrvishMain &Main, const char *Name, bool Enabled)
{
    // The menu's own action is its entry in the parent menu, so disabling it closes off the whole
    // submenu.
    if (auto *menu = Main.findChild<QMenu *>(QLatin1String(Name)))
        menu->menuAction()->setEnabled(Enabled);
}

} // namespace

void SetEncoding(TOrvishMain &Main, int Value)
{
    Apply(Main, TSetting::Encoding, Value);
}

void SetFormat(TOrvishMain &Main, int Value)
{
    Apply(Main, TSetting::Format, Value);
}

void InstallEncodingActions(TOrvishMain &Main)
{
    // CheckItems relies on this step, because Qt ignores setChecked on an action that is not
    // checkable. A missing action gives null and the loops bind nothing.
    const auto prepare = [&Main](const TValueItem &item) {
        QAction *action = Main.Action(QLatin1String(item.Action));
        if (action) {
            action->setData(item.Value);
            action->setCheckable(true);
        }
        return action;
    };
    const auto active = [&Main] { return Main.GetActiveFrame() != nullptr; };
    for (const TValueItem &item : kEncodingItems)
        if (prepare(item))
            Main.BindAction(QLatin1String(item.Action), [&Main, value = item.Value] { SetEncoding(Main, value); }, active);
    for (const TValueItem &item : kFormatItems)
        if (prepare(item) && item.Value != 0)
            Main.BindAction(QLatin1String(item.Action), [&Main, value = item.Value] { SetFormat(Main, value); }, active);
}

// Without a document both menus are disabled and the check marks stay as they were, since there is
// no storage to read.
void UpdateEncodingMenus(TOrvishMain &Main)
{
    TEditorFrame *frame = Main.GetActiveFrame();
    EnableMenu(Main, "FormatMenu1", frame != nullptr);
    EnableMenu(Main, "EncodingMenu1", frame != nullptr);
    if (!frame)
        return;
    TSyntMemoStrings *lines = frame->EditorMaster->GetLines();
    CheckItems(Main, kFormatItems, lines->LineBreakStyle());
    CheckItems(Main, kEncodingItems, lines->TextFormat());
}
