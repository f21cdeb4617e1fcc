/*
 * Keeps the entered texts in the combo's own item list and mirrors that list to the registry.
 * LoadHistory replaces the items with the stored ones; AddCurrentText reorders them and saves the
 * whole list. Call LoadHistory before the first AddCurrentText, because saving deletes stored
 * values that the list does not hold.
 */
#include "HistoryCombo.h"

#include "Registry.h"

#include <QLineEdit>

QString ProgramRegistryKey()
{
    return QStringLiteral("\\Software\\Harnlow\\YJB PHP editor 3");
}

THistoryCombo::THistoryCombo(const QString &SubKey, QWidget *Parent) : QComboBox(Parent), FSubKey(SubKey)
{
    setEditable(true);
    // Qt would otherwise insert the text itself on Return, past the duplicate check and the saving
    // in AddCurrentText.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxCount(MaxItems);
}

void THistoryCombo::LoadHistory()
{
    const QString text = currentText();
    clear();
    TRegistry registry;
    if (registry.OpenKeyReadOnly(ProgramRegistryKey() + QLatin1Char('\\') + FSubKey)) {
        for (int i = 0; i < MaxItems; ++i) {
            const QString name = QStringLiteral("Item%1").arg(i);
            // Reading ends at the first gap: with Item0, Item1 and Item3 stored, two entries are
            // loaded.
            if (!registry.ValueExists(name) || registry.GetDataType(name) != rdString)
                break;
            addItem(registry.ReadString(name));
        }
    }
    // Filling the list and resetting the index both change the edit text, so the saved text is put
    // back last.
    setCurrentIndex(-1);
    setEditText(text);
}

QStringList THistoryCombo::History() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void THistoryCombo::AddCurrentText()
{
    const QString text = currentText();
    if (text.isEmpty())
        return;
    QStringList items = History();
    // The comparison is case-sensitive. Entering "b" over a, b, c gives b, a, c.
    items.removeAll(text);
    items.prepend(text);
    while (items.size() > MaxItems)
        items.removeLast();
    clear();
    addItems(items);
    setCurrentIndex(0);
    SaveHistory();
}

void THistoryCombo::SaveHistory() const
{
    TRegistry registry;
    if (!registry.OpenKey(ProgramRegistryKey() + QLatin1Char('\\') + FSubKey, true))
        return;
    const QStringList items = History();
    // The loop covers all ten names, so that values left from a longer list are deleted and do not
    // return on the next load.
    for (int i = 0; i < MaxItems; ++i) {
        const QString name = QStringLiteral("Item%1").arg(i);
        if (i < items.size())
            registry.WriteString(name, items.at(i));
        else if (registry.ValueExists(name))
            registry.DeleteValue(name);
    }
}
