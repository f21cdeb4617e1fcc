// The input method: a composition is shown at the caret, underlined, without touching the text;
// its result is typed as one edit. The input method learns where the caret is and which font
// the text before it has.

#include "vxSyntMemoControl.h"

#include "vxMemoStrings.h"

#include "Graphics.h"
#include "TCanvas.h"
#include "TFont.h"

#include <QInputMethodEvent>
#include <QPainter>
#include <QWidget>

namespace {

// Shows the composition over the text at the caret.
class TPreeditView : public QWidget {
public:
    explicit TPreeditView(QWidget *Parent) : QWidget(Parent)
    {
        // Clicks and drags on the shown composition reach the viewport beneath it, as if the view
        // were not there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("PreeditView"));
        hide();
    }
    void Show(const QString &Text, const QFont &Font, QRect Cell, QColor Background, QColor Foreground)
    {
        FText = Text;
        FBackground = Background;
        FForeground = Foreground;
        setFont(Font);
        const QFontMetrics metrics(Font);
        // The text is drawn from x = 1, so two extra pixels leave one free on each side. The
        // height is at least that of the cell, so the view covers the line's full height.
        resize(metrics.horizontalAdvance(Text) + 2, std::max(Cell.height(), metrics.height()));
        move(Cell.topLeft());
        show();
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), FBackground);
        painter.setPen(FForeground);
        const QFontMetrics metrics(font());
        // Centres the font's height in the view. With a height of 20, a font height of 16 and an
        // ascent of 12 the baseline is at 14 and the underline at 16.
        const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(1, baseline, FText);
        painter.drawLine(1, baseline + 2, width() - 2, baseline + 2);
    }

private:
    QString FText;
    QColor FBackground;
    QColor FForeground;
};

} // namespace

QRect TCustomSyntaxMemo::CaretCellRect()
{
    const QPoint pixel = CaretPosToPixel(FCaretPos);
    // A caret behind the last line has no sub-line to measure; the default line height stands in
    // there and wherever the measured height is not positive.
    int height = FCaretPos.y() < LineCount() ? GetSubLineHeightAt(FCaretPos) : 0;
    if (height <= 0)
        height = DefaultLineHeight();
    return QRect(pixel, QSize(DefTextExt().width(), height));
}

void TCustomSyntaxMemo::PlacePreedit()
{
    if (FPreedit.isEmpty()) {
        if (FPreeditView)
            FPreeditView->hide();
        return;
    }
    if (!FPreeditView)
        FPreeditView = new TPreeditView(viewport());
    auto canvas = CreateCanvas();
    const int offset = GetCaretOffset();
    // The style comes from the character before the caret, the one that typed text continues. At
    // offset 0 there is none, so the position stays at 0.
    PrepareCanvasAt(*canvas, std::max(offset - 1, 0));
    QColor background = palette().color(QPalette::Base);
    if (canvas->Brush().Color() != clNone && canvas->Brush().Style() != bsClear)
        background = platform::ColorToQColor(canvas->Brush().Color());
    QColor foreground = palette().color(QPalette::Text);
    if (canvas->Font().Color() != clNone)
        foreground = platform::ColorToQColor(canvas->Font().Color());
    static_cast<TPreeditView *>(FPreeditView)->Show(FPreedit, canvas->Font().ToQFont(), CaretCellRect(), background, foreground);
}

void TCustomSyntaxMemo::inputMethodEvent(QInputMethodEvent *Event)
{
    Event->accept();
    Guarded("input method", [this, Event] {
        const std::weak_ptr<bool> alive = FAlive;
        // One event can carry both a result and a new composition. The old composition goes first,
        // then the result is inserted, and only then is the new one placed, at the caret as the
        // insertion left it.
        FPreedit.clear();
        if (!Event->commitString().isEmpty()) {
            if (FPreeditView)
                FPreeditView->hide();
            InsertText(Event->commitString());
            // The insertion may end the control's life, so no member is touched before this check.
            if (alive.expired())
                return;
        }
        FPreedit = Event->preeditString();
        PlacePreedit();
    });
}

QVariant TCustomSyntaxMemo::inputMethodQuery(Qt::InputMethodQuery Query) const
{
    // The answers measure through the layout, which caches as it goes.
    auto *self = const_cast<TCustomSyntaxMemo *>(this);
    switch (Query) {
    case Qt::ImEnabled:
        return !ReadOnly();
    case Qt::ImCursorRectangle:
        // The cell is measured in viewport coordinates, while the answer is given in those of the
        // control.
        return self->CaretCellRect().translated(viewport()->pos());
    case Qt::ImFont: {
        auto canvas = self->CreateCanvas();
        self->PrepareCanvasAt(*canvas, std::max(self->GetCaretOffset() - 1, 0));
        return canvas->Font().ToQFont();
    }
    case Qt::ImCursorPosition:
        return FCaretPos.x();
    case Qt::ImAnchorPosition:
        // The surrounding text is the caret's line alone. An anchor on another line has no
        // position in it, so the caret's own is reported, which means no selection.
        return PosToCaret(FSelAnchor).y() == FCaretPos.y() ? PosToCaret(FSelAnchor).x() : FCaretPos.x();
    case Qt::ImSurroundingText:
        return FCaretPos.y() < LineCount() ? GetLines()->Get(FCaretPos.y()) : QString();
    case Qt::ImCurrentSelection:
        return FSelectionMode == msColumn ? QString() : GetSelText();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(Query);
    }
}
