#pragma once
// Paints a block of a code list: its picture from the main image list (the item's
// Qt::UserRole + 1), then the first lines of its text (Qt::UserRole, else the display text)
// coloured by the PHP styler. However long a block's text, only what shows is looked at, so a
// list of many large blocks scrolls as fast as one of small ones.

#include <QStyledItemDelegate>

class TAdvPHPMemoStyler;
class TImageList;

class TCodeBlockDelegate : public QStyledItemDelegate {
public:
    static constexpr int kShownLines = 6;
    static constexpr int kShownColumns = 160;

    TCodeBlockDelegate(const TAdvPHPMemoStyler &Styler, const TImageList *Images, QObject *Parent);

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;

    // The lines a block shows: at most kShownLines, each cut to kShownColumns.
    static QStringList ShownLines(const QString &Text);

private:
    const TAdvPHPMemoStyler &FStyler;
    const TImageList *FImages;
    QFont FFont;
};
