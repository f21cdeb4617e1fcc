/*
 * Puts the insertion actions on the main form's PHP and HTML toolbars and groups related ones in
 * drop-down menus. A menu is filled first and then handed to the button that carries it. Actions
 * are looked up by name, and a name the main form does not know is passed over, so a bar or menu
 * may end up shorter than its list. It is meant to run once per window, because each run adds
 * another special characters button.
 */
#include "InsertToolbars.h"

#include "OrvishMain.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <initializer_list>

namespace {

using TNames = std::initializer_list<const char *>;

// Fills the main form's drop-down menu of that name with the actions.
QMenu *FillMenu(TOrvishMain &Main, const char *MenuName, TNames Actions)
{
    // Only direct children are searched. A menu created here gets the main form as parent and the
    // name searched for, so a later lookup finds it and the form deletes it.
    auto *menu = Main.findChild<QMenu *>(QLatin1String(MenuName), Qt::FindDirectChildrenOnly);
    if (!menu) {
        menu = new QMenu(&Main);
        menu->setObjectName(QLatin1String(MenuName));
    }
    // The menu shows the same QAction objects as the toolbar, so text, enabled state and handler
    // stay shared.
    for (const char *name : Actions)
        if (QAction *action = Main.Action(QLatin1String(name)))
            menu->addAction(action);
    return menu;
}

// The button of Action on Bar (added when the bar does not hold it yet); with a menu, its arrow
// drops the menu down while a click runs Action.
QToolButton *Button(TOrvishMain &Main, QToolBar *Bar, const char *Action, QMenu *Menu = nullptr)
{
    QAction *action = Main.Action(QLatin1String(Action));
    if (!action)
        return nullptr;
    // An action already on the bar keeps its place; adding it again would move it to the end.
    if (!Bar->actions().contains(action))
        Bar->addAction(action);
    // The bar makes the button itself when the action is added, so it can be fetched only
    // afterwards. The cast gives null for any other kind of widget, and then no menu is attached.
    auto *button = qobject_cast<QToolButton *>(Bar->widgetForAction(action));
    if (button && Menu) {
        button->setMenu(Menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    return button;
}

} // namespace

void FillInsertToolbars(TOrvishMain &Main)
{
    QToolBar *php = Main.PHPtoolbar;
    Button(Main, php, "aPHPtagsst",
           FillMenu(Main, "phptagsPopup", {"aPHPtagsst", "aPHPtagsnophp", "aPHPtagsASP", "aPHPtagsLang"}));
    Button(Main, php, "apPHPif",
           FillMenu(Main, "phpCotrolPopup",
                    {"apPHPif", "aPHPifelse", "aPHPelseif", "aPHPwhile", "aPHPdowhile", "aPHPswitch", "aPHPbreak",
                     "aPHPcontinue", "aPHPreturn", "aPHPdeclfull", "aPHPdeclsingle"}));
    Button(Main, php, "aPHPfor", FillMenu(Main, "formenu", {"aPHPfor", "aPHPforeach"}));
    Button(Main, php, "aPHPinclude", FillMenu(Main, "includemenu", {"aPHPinclude", "aPHPinconce"}));
    Button(Main, php, "aPHPrequire", FillMenu(Main, "requiremenu", {"aPHPrequire", "aPHPrequireonce"}));
    for (const char *name : {"aPHPcomments", "aPHPcommSingle"})
        Button(Main, php, name);
    Button(Main, php, "aPHPHTMLtoPHPecho",
           FillMenu(Main, "htmltophp", {"aPHPHTMLtoPHPecho", "aPHPechoeach", "aPHPprint", "aPHPprintEachLN"}));

    QToolBar *html = Main.HTMLtoolbar;
    // Unlike the PHP buttons with menus, this one's own action is not repeated in its menu, which
    // lists just the six heading levels.
    Button(Main, html, "aHTMLheading",
           FillMenu(Main, "htmlheading", {"aHTMLh1", "aHTMLh2", "aHTMLh3", "aHTMLh4", "aHTMLh5", "aHTMLh6"}));
    for (const char *name : {"aHTMLparagraph", "aHTMLbr", "aHTMLhorrule", "aHTMLalleft", "aHTMLalcenter",
                             "aHTMLalright", "aHTMLaljustify", "aHTMLnumbered", "aHTMLbulleted", "aHTMLmail",
                             "aHTMLcomments", "aHTMLscript"})
        Button(Main, html, name);
    QMenu *entities = FillMenu(Main, "specialchar",
                               {"aHTMLspace", "aHTMLquote", "aHTMLcopy", "aHTMLregister", "aHTMLtmark", "aHTMLeuro",
                                "aHTMLpound", "aHTMLkav1", "aHTMLkav2", "aHTMLkav3", "aHTMLkav4", "aHTMLbolshe",
                                "aHTMLmenshe", "aHTMLbolravno", "aHTMLmenravno", "aHTMLprimerno", "aHTMLneravno",
                                "aHTMLtriravno", "aHTMLparafraf", "aHTMLapmersand"});
    // This button has no action behind it, so it is built by hand and a click anywhere on it opens
    // the menu.
    auto *special = new QToolButton(html);
    special->setObjectName(QStringLiteral("specialcharButton"));
    special->setText(QStringLiteral("Special characters"));
    special->setToolTip(QStringLiteral("Special characters"));
    special->setMenu(entities);
    special->setPopupMode(QToolButton::InstantPopup);
    html->addWidget(special);
}
