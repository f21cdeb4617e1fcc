#pragma once
// The lexer menu as a model: a list of items (caption, tag, checked) that the GUI shows as the
// sub-items of a menu and whose clicks it hands back. The lexer library fills in its own items and
// leaves the items that others put there alone; the engine never touches a widget.

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

struct TLexerMenuItem {
    QString Caption; // "-" is a separator
    int Tag = 0;
    bool Checked = false;
    // Who made the item (the library for its own items), so that it can take its items away
    // again; null for items the GUI added itself.
    const QObject *Maker = nullptr;
    // Runs when the user picks the item; gets the item's tag.
    std::function<void(int Tag)> OnClick;

    bool IsSeparator() const { return Caption == QLatin1String("-"); }
};

class TLexerMenuModel : public QObject {
    Q_OBJECT
public:
    explicit TLexerMenuModel(QObject *parent = nullptr) : QObject(parent) {}

    const QList<TLexerMenuItem> &Items() const { return FItems; }
    int Count() const { return int(FItems.size()); }
    const TLexerMenuItem &Item(int Index) const { return FItems.at(Index); }

    void Add(TLexerMenuItem Item);
    // Takes away every item that Maker made.
    void RemoveItemsOf(const QObject *Maker);
    void SetChecked(int Index, bool Value);
    // The user picked the item at Index (out of range: nothing happens).
    void Click(int Index);

signals:
    // The items changed; the GUI builds its menu anew.
    void Changed();

private:
    QList<TLexerMenuItem> FItems;
};
