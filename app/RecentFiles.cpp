/*
 * Keeps the recent file names in FItems and mirrors them to the registry and the menu. Add and
 * Clear change FItems first, then save and rebuild; Load goes the other way, from the registry
 * through FItems to the menu, without saving. Clicking an entry only passes its file name to the
 * callback.
 */
#include "RecentFiles.h"

#include "Guard.h"

#include "Registry.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace {

const QString kKey = QStringLiteral("\\Software\\Harnlow\\YJB PHP editor 3\\OrvishMain.lmdmrulist");

QString ItemName(int Index)
{
    return QStringLiteral("Item%1").arg(Index);
}

} // namespace

TRecentFiles::TRecentFiles(QMenu *Menu, QAction *ClearItem, std::function<void(const QString &)> OnClick,
                           QObject *Parent)
    : QObject(Parent), FMenu(Menu), FClearItem(ClearItem), FOnClick(std::move(OnClick))
{
    setObjectName(QStringLiteral("LMDMRUList1"));
}

void TRecentFiles::Add(const QString &FileName)
{
    if (FileName.isEmpty())
        return;
    // The comparison is exact, so names that differ in case stay separate entries.
    FItems.removeAll(FileName);
    FItems.prepend(FileName);
    while (FItems.size() > MaxItems)
        FItems.removeLast();
    Save();
    RebuildMenu();
}

void TRecentFiles::Clear()
{
    FItems.clear();
    Save();
    RebuildMenu();
}

void TRecentFiles::Load()
{
    FItems.clear();
    TRegistry registry;
    if (registry.OpenKeyReadOnly(kKey)) {
        for (int i = 0; i < MaxItems; ++i) {
            // Gaps are allowed: Item0 and Item2 alone load as two entries.
            if (!registry.ValueExists(ItemName(i)))
                continue;
            try {
                const QString item = registry.ReadString(ItemName(i));
                if (!item.isEmpty() && !FItems.contains(item))
                    FItems << item;
            } catch (const ERegistryException &) {
                // A value of another kind is no file name: skipped.
            }
        }
    }
    RebuildMenu();
}

void TRecentFiles::Save() const
{
    // One replacement of the registry file for the whole list: each write on its own replaced it
    // (and waited for the disk) up to ten times while a file opened.
    TRegistry registry;
    registry.HoldWrites(true);
    // Old values go first; otherwise a list shortened from five names to two would leave Item2 to
    // Item4 behind.
    registry.DeleteKey(kKey);
    if (registry.OpenKey(kKey, true))
        for (int i = 0; i < FItems.size(); ++i)
            registry.WriteString(ItemName(i), FItems.at(i));
    registry.HoldWrites(false);
}

void TRecentFiles::RebuildMenu()
{
    if (!FMenu)
        return;
    // Deleting an action also takes it out of the menu.
    qDeleteAll(FEntries);
    FEntries.clear();
    for (int i = 0; i < FItems.size(); ++i) {
        const QString file = FItems.at(i);
        // The number is the entry's mnemonic: index 0 gives "&1 " and the path.
        auto *entry = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(file)), FMenu);
        entry->setObjectName(QStringLiteral("LMDMRUList1Item%1").arg(i));
        entry->setData(file);
        connect(entry, &QAction::triggered, this, [this, file] {
            app::Guarded("LMDMRUList1Click", [this, &file] {
                if (FOnClick)
                    FOnClick(file);
            });
        });
        // Each entry goes right above the clear item, which keeps the order of FItems.
        FMenu->insertAction(FClearItem, entry);
        FEntries << entry;
    }
}
