// The input method on the shown editor: a commit is one edit, the cursor rectangle is the caret's
// cell, and a composition shows at the caret without touching the text.

#include "InputTestSupport.h"

#include <QImage>
#include <QInputMethodEvent>

using inputtest::ShownMemo;

namespace {

// Sends input method events straight to the memo and compares the text, the caret, the query
// results and the painted pixels. Compose builds one event from a composition and an optional
// commit. Inked counts painted pixels, so a composition can be seen on screen while the text stays
// the same.
class SyntMemoInputMethod : public ShownMemo {
protected:
    void Compose(const QString &Preedit, const QString &Commit = QString())
    {
        QInputMethodEvent event(Preedit, {});
        if (!Commit.isEmpty())
            event.setCommitString(Commit);
        QApplication::sendEvent(Memo, &event);
    }
    // Pixels in Rect of the view that differ from the background.
    int Inked(QRect Rect)
    {
        const QImage image = View()->grab().toImage();
        // The background colour is sampled just inside the bottom right corner, so nothing may be
        // drawn there.
        const QRgb background = image.pixel(image.width() - 2, image.height() - 2);
        int count = 0;
        for (int y = Rect.top(); y <= Rect.bottom(); ++y)
            for (int x = Rect.left(); x <= Rect.right(); ++x)
                if (image.rect().contains(x, y) && image.pixel(x, y) != background)
                    ++count;
        return count;
    }
};

TEST_F(SyntMemoInputMethod, CommitIsOneEdit)
{
    Text("ab");
    Memo->SetCaretPos(QPoint(1, 0));
    // Three characters go in after the a, so the caret moves from column 1 to 4, and a single undo
    // removes them all.
    Compose(QString(), QString::fromUtf8("日本語"));
    EXPECT_EQ(Text(), QString::fromUtf8("a日本語b"));
    EXPECT_EQ(Memo->CaretPos(), QPoint(4, 0));
    Memo->Undo();
    EXPECT_EQ(Text(), QStringLiteral("ab"));
}

TEST_F(SyntMemoInputMethod, CursorRectangleIsTheCaretCell)
{
    Text("abc\r\ndef");
    Memo->SetCaretPos(QPoint(2, 1));
    const QPoint caret = Memo->CaretPosToPixel(QPoint(2, 1));
    // CaretPosToPixel counts from the view, the query from the memo, so the rectangle is shifted
    // by the view's position.
    const QRect expected = QRect(caret, QSize(10, Memo->GetSubLineHeightAt(QPoint(2, 1)))).translated(View()->pos());
    EXPECT_EQ(Memo->inputMethodQuery(Qt::ImCursorRectangle).toRect(), expected);
    EXPECT_TRUE(Memo->inputMethodQuery(Qt::ImEnabled).toBool());
    // The position is the column within the line, not the offset in the text, which would be 7.
    EXPECT_EQ(Memo->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
}

TEST_F(SyntMemoInputMethod, CompositionShowsAtTheCaretWithoutTouchingTheText)
{
    Text("a\r\nb");
    Memo->SetCaretPos(QPoint(1, 1));
    const QPoint caret = Memo->CaretPosToPixel(QPoint(1, 1));
    const QRect cell(caret, QSize(60, 16));
    // Pending paints must finish first, or the count before the composition would be wrong.
    QApplication::processEvents();
    const int before = Inked(cell);
    Compose(QStringLiteral("nihon"));
    QApplication::processEvents();
    EXPECT_EQ(Memo->PreeditText(), QStringLiteral("nihon"));
    EXPECT_GT(Inked(cell), before + 20);
    EXPECT_EQ(Text(), QStringLiteral("a\r\nb"));
    // An empty composition with a commit ends the composing and inserts the text.
    Compose(QString(), QString::fromUtf8("日本"));
    QApplication::processEvents();
    EXPECT_TRUE(Memo->PreeditText().isEmpty());
    EXPECT_EQ(Text(), QString::fromUtf8("a\r\nb日本"));
}

} // namespace
