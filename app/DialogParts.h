#pragma once
// Small pieces every dialog of the program is built from: a widget named for the form it stands
// in (tests and the settings file find controls by these names), and the bold header panel at the
// top of the list dialogs.

#include <QString>

class QWidget;

template <class W>
W *Named(W *Widget, const char *Name)
{
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

// The header panel "Panel1": a bold title over one line of explanation.
QWidget *DialogHeader(QWidget *Parent, const QString &Title, const QString &Text);
