#pragma once
// An editable combo box that remembers the texts entered in it: the last 10, newest first, kept
// in the settings registry under the program's key in a sub-key of its own, as the values
// "Item0" (newest) to "Item9".

#include <QComboBox>
#include <QString>

class THistoryCombo : public QComboBox {
    Q_OBJECT
public:
    static constexpr int MaxItems = 10;

    // SubKey: the registry sub-key below the program's key ("edit2" ...).
    explicit THistoryCombo(const QString &SubKey, QWidget *Parent = nullptr);

    const QString &SubKey() const { return FSubKey; }
    // Fills the list from the registry; the edit text stays as it is.
    void LoadHistory();
    // Puts the current text on top of the list (an equal entry further down is dropped, the
    // oldest beyond MaxItems too) and writes the list to the registry. An empty text is not kept.
    void AddCurrentText();
    QStringList History() const;

private:
    void SaveHistory() const;

    QString FSubKey;
};

// The program's key in the settings registry.
QString ProgramRegistryKey();
