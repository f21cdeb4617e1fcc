// The editor's context menu.
#include "EditorContextMenu.h"

#include "BookmarkActions.h"
#include "EditorFrame.h"
#include "Guard.h"
#include "HelpActions.h"
#include "OrvishMain.h"

#include "vxSyntMemo.h"

#include "vxSyntAnalClient.h"
#include "vxSyntToken.h"

#include <QAction>
#include <QMenu>

QString WebSearchWord;

bool TokenAtCaret(TCustomSyntaxMemo &Memo, int Offset, QString &Token)
{
    TClientSyntAnalyzer *results = Memo.GetClientAnalyzer();
    if (!results)
        return false;
    // The token lookup below depends on the analysis having reached Offset, so this comes first.
    results->AnalyzeToPos(Offset);
    const int index = results->TokenIndexAtOrBefore(Offset);
    // The token found may end before Offset, with the caret in the gap behind it. For a token that
    // ends at 9, Offset 9 still counts as on it and 11 does not.
    if (index < 0 || index >= results->GetTokenCount() || results->GetTokens(index)->EndPos < Offset)
        return false;
    Token = results->GetTokenStr(index);
    return !Token.isEmpty();
}

void PopupMenu2Popup(TOrvishMain &Main)
{
    // Both actions are found by the object names that InstallEditorContextMenu gives them, so the
    // names must change in both places.
    QAction *separator = Main.PopupMenu2->findChild<QAction *>(QStringLiteral("neitemssep"));
    QAction *item = Main.PopupMenu2->findChild<QAction *>(QStringLiteral("newitem"));
    if (!separator || !item)
        return;
    QString token;
    TEditorFrame *frame = Main.GetActiveFrame();
    // Without a search address there is nowhere to search.
    const bool found = frame && WebSearchUrl(CurrentHelpAddresses(Main).WebSearch, QStringLiteral("x")).isValid()
                       && TokenAtCaret(*frame->EditorMaster, frame->EditorMaster->GetCaretOffset(), token);
    // Hidden without a token: a caption of an earlier opening would search a word not at the caret.
    separator->setVisible(found);
    item->setVisible(found);
    if (!found)
        return;
    item->setText(QStringLiteral("Find \"%1\" on the web").arg(token));
    // Kept for the click, which comes after this function has returned.
    WebSearchWord = token;
}

void InstallEditorContextMenu(TOrvishMain &Main)
{
    QMenu &menu = *Main.PopupMenu2;
    menu.addSeparator();
    AddBookmarkMenus(Main, menu);
    QMenu *comments = menu.addMenu(QStringLiteral("Comment block"));
    comments->setObjectName(QStringLiteral("Commentblock1"));
    // A name for which the main form has no action is left out of the submenu.
    for (const char *name : {"aPHPcomments", "aHTMLcomments"})
        if (QAction *action = Main.Action(QLatin1String(name)))
            comments->addAction(action);
    QAction *separator = menu.addSeparator();
    separator->setObjectName(QStringLiteral("neitemssep"));
    separator->setVisible(false);
    // Its click is the web search's: it opens WebSearchWord in the browser.
    auto *item = new QAction(QStringLiteral("Find on the web"), &menu);
    item->setObjectName(QStringLiteral("newitem"));
    item->setVisible(false);
    menu.addAction(item);
    // The word is read at the click, not when the connection is made, so it is the one from the
    // latest opening. With Main as the context object, the connection ends when Main goes.
    QObject::connect(item, &QAction::triggered, &Main, [&Main] {
        app::Guarded("newitemClick", [&Main] { newitemClick(Main, WebSearchWord); });
    });
    QObject::connect(&menu, &QMenu::aboutToShow, &Main, [&Main] { app::Guarded("PopupMenu2Popup", [&Main] { PopupMenu2Popup(Main); }); });
}

void AttachEditorContextMenu(TOrvishMain &Main, TCustomSyntaxMemo &Memo)
{
    // The editors share one menu, which is why PopupMenu2Popup asks for the active frame each
    // time.
    Memo.SetPopupMenu(Main.PopupMenu2);
}
