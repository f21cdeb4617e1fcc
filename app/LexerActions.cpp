// The lexer-properties action of the main window.
#include "LexerActions.h"

#include "OrvishMain.h"

#include "vxActns.h"
#include "vxSyntLexFm.h"

#include "vxSyntAnalLibrary.h"

#include "Methods.h"

#include <functional>

void InstallLexerActions(TOrvishMain &Main)
{
    InstallCustomizeLexerHook();
    auto *action = qobject_cast<TvxBaseAction *>(Main.Action(QStringLiteral("vxCustomizeLexerPropertiesAction1")));
    if (!action)
        return;
    action->SetOnExecuteOK(TMethod(QStringLiteral("vxCustomizeLexerPropertiesAction1ExecuteOK"),
                                   std::function<TActionNotifyEvent>([&Main](QObject *) { Main.SyntaxManager1->SetModified(true); })));
    // Styles changed in the syntax-highlighting dialog are kept in the library written at exit.
    if (auto *styles = qobject_cast<TvxBaseAction *>(Main.Action(QStringLiteral("vxCustomizeSyntaxHighlightingAction1"))))
        styles->SetOnExecuteOK(TMethod(QStringLiteral("vxCustomizeSyntaxHighlightingAction1ExecuteOK"),
                                       std::function<TActionNotifyEvent>([&Main](QObject *) { Main.SyntaxManager1->SetModified(true); })));
}
