// The preview control offscreen: page size and zoom modes, paging by keys, wheel and scrolling,
// and the page drawn on its sheet.

#include "PrintTestSupport.h"

#include "vxPreviewFm.h"
#include "vxPrint.h"

#include "ScriptedPrompts.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class Preview : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;
    TvxSyntPrinter Printer;
    TvxSyntPreview View;
    int PageChanges = 0;
    int ZoomChanges = 0;

    Preview()
    {
        printtest::NoSystemPrinter(Printer);
        Memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
        QString text;
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        Memo.GetLines()->SetTextStr(text);
        Printer.SetSyntMemo(&Memo);
        View.SetOnPageChanged(TMethod(QStringLiteral("P"), std::function<void(QObject *)>([this](QObject *) { ++PageChanges; })));
        View.SetOnZoomChanged(TMethod(QStringLiteral("Z"), std::function<void(QObject *)>([this](QObject *) { ++ZoomChanges; })));
        painttest::Resize(View, 640, 820);
    }
};

TEST_F(Preview, PageSizeFollowsZoomAndTheZoomModesFitTheWindow)
{
    EXPECT_EQ(View.PageSize(), QSize(0, 0)) << "no printer";
    View.SetSyntPrinter(&Printer);
    // The built-in A4 page at 600 dpi on a 96 dpi screen.
    const TvxPrinterInfo &info = Printer.PrinterInfo();
    const QSize full(platform::MulDiv(4960, info.ScreenXResolution, 600), platform::MulDiv(7015, info.ScreenYResolution, 600));
    EXPECT_EQ(View.PageSizeAt(100), full);
    View.SetZoom(50);
    EXPECT_EQ(View.ZoomMode(), TvxCustomPreview::zmCustom);
    EXPECT_EQ(View.PageSize(), QSize(platform::MulDiv(full.width(), 50, 100), platform::MulDiv(full.height(), 50, 100)));
    const QSize client = View.viewport()->size();
    View.SetZoomMode(TvxCustomPreview::zmPageWidth);
    EXPECT_EQ(View.Zoom(), (client.width() - 60) * 100 / full.width());
    View.SetZoomMode(TvxCustomPreview::zmWholePage);
    EXPECT_EQ(View.Zoom(), std::min((client.width() - 60) * 100 / full.width(), (client.height() - 40) * 100 / full.height()));
    EXPECT_GE(ZoomChanges, 3);
    EXPECT_LT(View.ScrollPos().x(), 0) << "a page narrower than the window stands in its middle";
}

TEST_F(Preview, KeysWheelAndScrollingTurnPages)
{
    View.SetSyntPrinter(&Printer);
    const int pages = View.PageCount();
    ASSERT_GE(pages, 3);
    View.SetZoomMode(TvxCustomPreview::zmWholePage);
    QTest::keyClick(&View, Qt::Key_PageDown);
    EXPECT_EQ(View.CurrentPage(), 2);
    QTest::keyClick(&View, Qt::Key_End);
    EXPECT_EQ(View.CurrentPage(), pages);
    QTest::keyClick(&View, Qt::Key_PageDown);
    EXPECT_EQ(View.CurrentPage(), pages) << "no page past the last";
    QTest::keyClick(&View, Qt::Key_Home);
    EXPECT_EQ(View.CurrentPage(), 1);
    EXPECT_EQ(PageChanges, 3);
    View.SetCurrentPage(-5);
    EXPECT_EQ(View.CurrentPage(), 1);

    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(View.viewport(), &down);
    EXPECT_EQ(View.CurrentPage(), 2) << "the wheel pages in the whole-page mode";
    for (int i = 0; i < 4; ++i) {
        QWheelEvent part(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -30), Qt::NoButton, Qt::NoModifier,
                         Qt::ScrollUpdate, false);
        QCoreApplication::sendEvent(View.viewport(), &part);
        EXPECT_EQ(View.CurrentPage(), i < 3 ? 2 : 3) << "quarter notches add up";
    }
    View.SetCurrentPage(2);

    // Zoomed in, scrolling down past the page's bottom goes on at the next page's top.
    View.SetZoom(200);
    View.ScrollTo(0, 1 << 20);
    const int bottom = View.ScrollPos().y();
    EXPECT_GT(bottom, 0);
    View.ScrollTo(0, bottom + 10);
    EXPECT_EQ(View.CurrentPage(), 3);
    EXPECT_EQ(View.ScrollPos().y(), 0);
    View.ScrollTo(0, -10);
    EXPECT_EQ(View.CurrentPage(), 2);
    EXPECT_EQ(View.ScrollPos().y(), bottom);
}

TEST_F(Preview, ThePageIsDrawnOnItsSheet)
{
    View.SetSyntPrinter(&Printer);
    View.SetZoomMode(TvxCustomPreview::zmWholePage);
    QImage image(View.viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::red);
    {
        QPainter painter(&image);
        View.PaintPreview(painter, image.rect());
    }
    const QSize size = View.PageSize();
    const QPoint origin(TvxCustomPreview::GapLeft - View.ScrollPos().x(), TvxCustomPreview::GapTop - View.ScrollPos().y());
    const QRect sheet(origin, size);
    EXPECT_EQ(painttest::CountIn(image, QRect(0, 0, image.width(), 5), QColor(Qt::red), 0), 0) << "the ground is painted";
    EXPECT_GT(painttest::CountIn(image, sheet, QColor(Qt::white), 4), size.width() * size.height() / 2);
    // The black frame, the shadow 10 pixels along the right and the bottom, offset by 10, and the
    // control's colour beside it.
    EXPECT_EQ(image.pixel(sheet.topLeft()), QColor(Qt::black).rgb());
    EXPECT_EQ(image.pixel(sheet.bottomRight()), QColor(Qt::black).rgb());
    const QColor shadow = platform::ColorToQColor(cl3DDkShadow, View.palette());
    const QColor ground = platform::ColorToQColor(clAppWorkSpace, View.palette());
    EXPECT_EQ(image.pixel(sheet.right() + 5, sheet.top() + 15), shadow.rgb());
    EXPECT_EQ(image.pixel(sheet.right() + 5, sheet.top() + 5), ground.rgb());
    EXPECT_EQ(image.pixel(sheet.left() + 15, sheet.bottom() + 5), shadow.rgb());
    EXPECT_EQ(image.pixel(sheet.left() + 5, sheet.bottom() + 5), ground.rgb());
    // Text in the sheet's top left quarter (the first lines), none in its bottom right one.
    const QRect topLeft(sheet.topLeft(), sheet.size() / 2);
    const QRect bottomRight(sheet.center(), sheet.size() / 2);
    const auto dark = [&image](const QRect &R) {
        int n = 0;
        for (int y = R.top(); y <= R.bottom(); ++y)
            for (int x = R.left(); x <= R.right(); ++x)
                n += qGray(image.pixel(x, y)) < 160;
        return n;
    };
    EXPECT_GT(dark(topLeft.adjusted(2, 2, 0, 0)), 50);
    EXPECT_EQ(dark(bottomRight.adjusted(0, 0, -2, -2)), 0);
}

TEST_F(Preview, ScrollBarsArrowsAndZoomZero)
{
    View.SetSyntPrinter(&Printer);
    View.SetZoomMode(TvxCustomPreview::zmWholePage);
    EXPECT_EQ(View.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(View.verticalScrollBar()->minimum(), 1);
    EXPECT_EQ(View.verticalScrollBar()->maximum(), View.PageCount()) << "the bar runs over the pages";
    View.SetZoom(200);
    EXPECT_EQ(View.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    View.ScrollTo(100, 100);
    QTest::keyClick(&View, Qt::Key_Down);
    EXPECT_EQ(View.ScrollPos(), QPoint(100, 110));
    QTest::keyClick(&View, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(View.ScrollPos(), QPoint(150, 110));
    const int changes = ZoomChanges;
    View.SetZoom(0);
    EXPECT_EQ(View.Zoom(), 100);
    EXPECT_EQ(ZoomChanges, changes + 1);
    View.SetSyntPrinter(&Printer);
    EXPECT_EQ(View.CurrentPage(), 1);
}

TEST_F(Preview, TheWindowPagesThroughItsToolBarAndPageEdit)
{
    Printer.SetTitle(QStringLiteral("index.php"));
    int pages = 0;
    TScriptedPrompts prompts{TScriptedAnswer::Act([&](QObject *Dialog) {
        auto *form = qobject_cast<TSyntPreviewForm *>(Dialog);
        EXPECT_TRUE(form);
        if (!form)
            return mrCancel;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Print Preview  (index.php)"));
        pages = form->Preview()->PageCount();
        EXPECT_EQ(form->PageCountLabel()->text(), QStringLiteral("of %1").arg(pages));
        EXPECT_FALSE(form->FirstCmd()->isEnabled());
        EXPECT_FALSE(form->PrevCmd()->isEnabled());
        EXPECT_TRUE(form->NextCmd()->isEnabled());
        form->NextCmd()->trigger();
        EXPECT_EQ(form->PageEdit()->text(), QStringLiteral("2"));
        EXPECT_TRUE(form->PrevCmd()->isEnabled());
        QLineEdit *edit = form->PageEdit();
        edit->setText(QStringLiteral("3"));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(form->Preview()->CurrentPage(), 3);
        edit->setText(QStringLiteral("three"));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(form->Preview()->CurrentPage(), 3);
        EXPECT_EQ(edit->text(), QStringLiteral("3")) << "the edit shows the page again";
        form->LastCmd()->trigger();
        EXPECT_FALSE(form->NextCmd()->isEnabled());
        EXPECT_FALSE(form->LastCmd()->isEnabled());
        EXPECT_EQ(form->Preview()->ZoomMode(), TvxCustomPreview::zmWholePage);
        return mrCancel;
    })};
    platform::TPromptsGuard guard(prompts);
    Memo.ExecuteCommand(632);
    EXPECT_GE(pages, 3);
    EXPECT_EQ(prompts.Remaining(), 0u);
    EXPECT_TRUE(prompts.Problems().isEmpty());
}

} // namespace
