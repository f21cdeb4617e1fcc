#pragma once
// The recent-files list of the File menu's "Reopen" submenu: at most eight file names, newest
// first, above the entry "Clear list". The list lives in the user's settings registry under
// "Software\Harnlow\YJB PHP editor 3\OrvishMain.lmdmrulist" as the values Item0 to Item7, and is
// written there after every change, so a window opened later on the same profile shows it.

#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;

class TRecentFiles : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxItems = 8;

    // Menu: the submenu the entries go to, above ClearItem (which empties the list when
    // triggered). OnClick opens a file whose entry was clicked.
    TRecentFiles(QMenu *Menu, QAction *ClearItem, std::function<void(const QString &)> OnClick,
                 QObject *Parent = nullptr);

    const QStringList &Items() const { return FItems; }
    // Puts the file first (an entry of the same name moves up) and drops what falls past eight.
    void Add(const QString &FileName);
    void Clear();
    // Reads the list from the registry (a missing key is an empty list).
    void Load();

private:
    void Save() const;
    void RebuildMenu();

    QMenu *FMenu;
    QAction *FClearItem;
    std::function<void(const QString &)> FOnClick;
    QStringList FItems;
    QList<QAction *> FEntries;
};
