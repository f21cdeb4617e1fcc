#pragma once
// A menu command of the main window whose check mark is "Checked" as the settings file names it
// ("Whidbey1.Checked", "Common1.Checked").

#include <QAction>

class TMenuAction : public QAction {
    Q_OBJECT
    Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)
public:
    TMenuAction(const QString &Caption, QObject *Parent) : QAction(Caption, Parent) {}
};
