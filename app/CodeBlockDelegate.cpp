/*
 * Draws a list row as a small framed preview of code, with a picture at the left and highlighted
 * lines beside it. Measuring and painting get their text through the same fallback and the same
 * line cutter, so the lines counted for the height are the lines drawn. Painting cuts each line
 * into styled runs and plain gaps and moves along it piece by piece. The styler and the image list
 * are only borrowed and must outlive the delegate.
 */
#include "CodeBlockDelegate.h"

#include "AdvPHPMemoStyler.h"

#include "ImageList.h"

#include <QFontDatabase>
#include <QPainter>

namespace {

constexpr int kMargin = 3;
constexpr int kImageSize = 16;

QString BlockText(const QModelIndex &Index)
{
    const QVariant block = Index.data(Qt::UserRole);
    return block.isValid() ? block.toString() : Index.data(Qt::DisplayRole).toString();
}

// Font is a copy, so the caller's font stays plain when one run is bold or italic.
QFont Styled(QFont Font, const TStylerFormat &Format)
{
    Font.setBold(Format.Bold);
    Font.setItalic(Format.Italic);
    return Font;
}

} // namespace

TCodeBlockDelegate::TCodeBlockDelegate(const TAdvPHPMemoStyler &Styler, const TImageList *Images, QObject *Parent)
    : QStyledItemDelegate(Parent), FStyler(Styler), FImages(Images), FFont(QFontDatabase::systemFont(QFontDatabase::FixedFont))
{
}

QStringList TCodeBlockDelegate::ShownLines(const QString &Text)
{
    QStringList lines;
    const QStringView text(Text);
    qsizetype pos = 0;
    // An empty text passes once, with pos and size both 0, and gives a single empty line.
    while (pos <= text.size() && lines.size() < kShownLines) {
        // Only a line's shown part is searched for its end, then the rest up to the next line.
        const QStringView head = text.mid(pos, kShownColumns + 1);
        // The head is one character longer than what is shown, so a line of exactly 160 characters
        // still finds its line feed at index 160. With 200 characters before the line feed, the
        // first 160 are kept, the search goes on from offset 161 and the next line starts at 201.
        qsizetype end = head.indexOf(QLatin1Char('\n'));
        QStringView line = end < 0 ? head.left(kShownColumns) : head.left(end);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines << line.toString();
        if (end < 0) {
            end = text.indexOf(QLatin1Char('\n'), pos + head.size());
            if (end < 0)
                break;
            pos = end + 1;
        } else {
            pos += end + 1;
        }
        // A closing line feed ends the last line and starts no new one: "a" and a line feed give
        // one line.
        if (pos == text.size())
            break;
    }
    return lines;
}

QSize TCodeBlockDelegate::sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    const QFontMetrics metrics(FFont);
    const int lines = std::max<int>(1, int(ShownLines(BlockText(Index)).size()));
    // The picture sets the least height: one line with a spacing of 15 gives 16 + 6 = 22, six such
    // lines give 90 + 6 = 96.
    const int height = std::max(kImageSize, lines * metrics.lineSpacing()) + 2 * kMargin;
    return {std::max(Option.rect.width(), kImageSize + 4 * kMargin), height};
}

void TCodeBlockDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    Painter->save();
    const QRect rect = Option.rect.adjusted(1, 1, -1, -1);
    const bool selected = Option.state.testFlag(QStyle::State_Selected);
    Painter->fillRect(rect, FStyler.PlainStyle.Background);
    Painter->setPen(selected ? Option.palette.color(QPalette::Highlight) : QColor(0xC0, 0xC0, 0xC0));
    // A one-pixel pen draws one pixel beyond the rectangle's right and bottom, so the size is
    // reduced to keep the frame inside.
    Painter->drawRect(rect.adjusted(0, 0, -1, -1));
    if (selected)
        Painter->drawRect(rect.adjusted(1, 1, -2, -2));

    const QVariant image = Index.data(Qt::UserRole + 1);
    if (FImages && image.isValid()) {
        const QImage picture = FImages->Image(image.toInt());
        if (!picture.isNull())
            Painter->drawImage(QPoint(rect.left() + kMargin, rect.top() + kMargin), picture);
    }

    const QFontMetrics metrics(FFont);
    const int left = rect.left() + 2 * kMargin + kImageSize;
    int baseline = rect.top() + kMargin + metrics.ascent();
    Painter->setClipRect(rect.adjusted(kMargin, kMargin, -kMargin, -kMargin));
    // Declared outside the loop, so the comment state belongs to the whole block; each block
    // starts outside a comment.
    bool inComment = false;
    for (const QString &line : ShownLines(BlockText(Index))) {
        int x = left;
        int done = 0;
        const auto draw = [&](int Start, int Length, const TStylerFormat &Format) {
            if (Length <= 0)
                return;
            const QFont font = Styled(FFont, Format);
            const QString piece = line.mid(Start, Length);
            Painter->setFont(font);
            Painter->setPen(Format.Color);
            Painter->drawText(x, baseline, piece);
            // Measured with the run's own font, as bold text can be wider than the plain font
            // would give.
            x += QFontMetrics(font).horizontalAdvance(piece);
        };
        // The runs must come in order of their start. For a 20-character line with one run at 4 of
        // length 6, the pieces are 0 to 4 plain, 4 to 10 styled and 10 to 20 plain.
        for (const TStylerRun &run : FStyler.Highlight(line, inComment)) {
            draw(done, run.Start - done, FStyler.PlainStyle);
            draw(run.Start, run.Length, run.Format);
            done = run.Start + run.Length;
        }
        draw(done, int(line.size()) - done, FStyler.PlainStyle);
        baseline += metrics.lineSpacing();
    }
    Painter->restore();
}
