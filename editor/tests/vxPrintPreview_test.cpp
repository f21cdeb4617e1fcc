// The preview control offscreen: page size and zoom modes, paging by keys, wheel and scrolling,
// and the page drawn on its sheet.

#include "PrintTestSupport.h"

#include "vxActns.h"
#include "vxCommands.h"
#include "vxPreviewFm.h"
#include "vxPrint.h"

#include "ScriptedPrompts.h"

#include "vxPageSetupBase.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The fixture loads 300 short lines into a memo, hands the memo to a printer that is kept off the
// system's printers, and sizes a preview control to 640 by 820. The control starts without a
// printer, so a test that wants pages first calls SetSyntPrinter. Tests then drive zoom, paging
// and scrolling, directly or through Qt events, and read back page, zoom and scroll position or
// grab the viewport as an image. Two counters record the control's page and zoom notifications.
// The later tests open the preview form, either by the memo's command with a scripted answer or
// directly.
class Preview : public memotest::WithApp, public ::testing::Test {
protected:
    // Printer is given a pointer to Memo, and View one to Printer. Members are destroyed in
    // reverse order, so keep this order: each object then outlives the one that points to it.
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
        // Three hundred lines make at least three pages on the built-in page, which the paging
        // tests need to tell a middle page from the first and the last.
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
    // In numbers, 4960 dots at 600 dpi are 793.6 pixels at 96 dpi and 7015 dots are 1122.4, before
    // MulDiv brings them to whole pixels.
    const QSize full(platform::MulDiv(4960, info.ScreenXResolution, 600), platform::MulDiv(7015, info.ScreenYResolution, 600));
    EXPECT_EQ(View.PageSizeAt(100), full);
    View.SetZoom(50);
    EXPECT_EQ(View.ZoomMode(), TvxCustomPreview::zmCustom);
    // The expected size is scaled from the already rounded 100 percent size, not from the
    // printer's dots, so rounding happens twice and in this order.
    EXPECT_EQ(View.PageSize(), QSize(platform::MulDiv(full.width(), 50, 100), platform::MulDiv(full.height(), 50, 100)));
    // The expected zooms below are worked out from the viewport as it is here, before either
    // fitting mode is set.
    const QSize client = View.viewport()->size();
    View.SetZoomMode(TvxCustomPreview::zmPageWidth);
    // Sixty pixels of the width are kept free, and the division drops the fraction so the page
    // can't come out too wide. With a viewport 600 wide and a page 794 wide: 540 * 100 / 794 = 68.
    EXPECT_EQ(View.Zoom(), (client.width() - 60) * 100 / full.width());
    View.SetZoomMode(TvxCustomPreview::zmWholePage);
    // The tighter direction decides. For a viewport of 600 by 800 and a page of 794 by 1122, the
    // width allows 68 and the height 760 * 100 / 1122 = 67, so the zoom is 67.
    EXPECT_EQ(View.Zoom(), std::min((client.width() - 60) * 100 / full.width(), (client.height() - 40) * 100 / full.height()));
    EXPECT_GE(ZoomChanges, 3);
    // The sheet is drawn at the left gap minus the scroll position, so a negative x moves it
    // right, towards the middle.
    EXPECT_LT(View.ScrollPos().x(), 0) << "a page narrower than the window stands in its middle";
}

TEST_F(Preview, KeysWheelAndScrollingTurnPages)
{
    View.SetSyntPrinter(&Printer);
    const int pages = View.PageCount();
    // With fewer than three pages, End would not move on from page 2 and the change count below
    // would be wrong.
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
    // PageDown, End and Home each changed the page. Attaching the printer and the PageDown refused
    // on the last page raised no event.
    EXPECT_EQ(PageChanges, 3);
    View.SetCurrentPage(-5);
    EXPECT_EQ(View.CurrentPage(), 1);

    // The pixel delta is left empty, so the control has only the angle to go by; -120 is one full
    // notch of an ordinary wheel, turned towards the user.
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(View.viewport(), &down);
    EXPECT_EQ(View.CurrentPage(), 2) << "the wheel pages in the whole-page mode";
    // Four steps of -30 make one notch of -120. The first three must only be summed up, and the
    // fourth turns page 2 into 3, so the remainder has to survive from one event to the next.
    for (int i = 0; i < 4; ++i) {
        QWheelEvent part(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -30), Qt::NoButton, Qt::NoModifier,
                         Qt::ScrollUpdate, false);
        QCoreApplication::sendEvent(View.viewport(), &part);
        EXPECT_EQ(View.CurrentPage(), i < 3 ? 2 : 3) << "quarter notches add up";
    }
    // Start from page 2, so that there is a page to go on to and the way back ends on a page other
    // than the first.
    View.SetCurrentPage(2);

    // Zoomed in, scrolling down past the page's bottom goes on at the next page's top.
    View.SetZoom(200);
    // The target lies far below any page, yet this scroll stops at the bottom of page 2. Only a
    // scroll that starts at the bottom and goes further turns the page.
    View.ScrollTo(0, 1 << 20);
    const int bottom = View.ScrollPos().y();
    EXPECT_GT(bottom, 0);
    View.ScrollTo(0, bottom + 10);
    EXPECT_EQ(View.CurrentPage(), 3);
    EXPECT_EQ(View.ScrollPos().y(), 0);
    // Going above the top of page 3 lands at the bottom of page 2, the same offset as before
    // because the pages are equally high.
    View.ScrollTo(0, -10);
    EXPECT_EQ(View.CurrentPage(), 2);
    EXPECT_EQ(View.ScrollPos().y(), bottom);
}

TEST_F(Preview, ThePageIsDrawnOnItsSheet)
{
    View.SetSyntPrinter(&Printer);
    View.SetZoomMode(TvxCustomPreview::zmWholePage);
    // The fixed 32-bit format makes pixel() comparable with QColor::rgb(), whatever format the
    // grab returned.
    const QImage image = View.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QSize size = View.PageSize();
    const QPoint origin(TvxCustomPreview::GapLeft - View.ScrollPos().x(), TvxCustomPreview::GapTop - View.ScrollPos().y());
    const QRect sheet(origin, size);
    EXPECT_EQ(image.size(), View.viewport()->size());
    EXPECT_GT(painttest::CountIn(image, sheet, QColor(Qt::white), 4), size.width() * size.height() / 2);
    // The black frame, the shadow 10 pixels along the right and the bottom, offset by 10, and the
    // control's colour beside it.
    EXPECT_EQ(image.pixel(sheet.topLeft()), QColor(Qt::black).rgb());
    EXPECT_EQ(image.pixel(sheet.bottomRight()), QColor(Qt::black).rgb());
    const QColor shadow = platform::ColorToQColor(cl3DDkShadow, View.palette());
    const QColor ground = platform::ColorToQColor(clAppWorkSpace, View.palette());
    // The shadow covers the 10 columns right of the sheet but starts 10 rows below its top: row 15
    // is inside it and row 5 still above it. The two checks below the sheet do the same with
    // columns.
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
    // The bar counts from 1 because its value stands for a page number in this mode, not for a
    // pixel offset.
    EXPECT_EQ(View.verticalScrollBar()->minimum(), 1);
    EXPECT_EQ(View.verticalScrollBar()->maximum(), View.PageCount()) << "the bar runs over the pages";
    View.SetZoom(200);
    EXPECT_EQ(View.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // At 200 percent the page is larger than the window both ways, so this position is reachable
    // and the key steps aren't cut short by a limit.
    View.ScrollTo(100, 100);
    QTest::keyClick(&View, Qt::Key_Down);
    EXPECT_EQ(View.ScrollPos(), QPoint(100, 110));
    // A plain arrow moves 10 pixels; with Ctrl the step is 50.
    QTest::keyClick(&View, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(View.ScrollPos(), QPoint(150, 110));
    const int changes = ZoomChanges;
    // Zero is taken as 100 percent, and the change from 200 is reported once.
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
    // The function runs in place of a user when the command opens the dialog. It stores the page
    // count in a variable of the test, which stays 0 if the dialog never came up.
    TScriptedPrompts prompts{TScriptedAnswer::Act([&](QObject *Dialog) {
        auto *form = qobject_cast<TSyntPreviewForm *>(Dialog);
        EXPECT_TRUE(form);
        // A failed EXPECT doesn't stop the function, and ASSERT can't be used in one that returns
        // a value, so a wrong dialog has to be left by hand before the pointer is used.
        if (!form)
            return mrCancel;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Print Preview  (index.php)"));
        pages = form->Preview()->PageCount();
        EXPECT_EQ(form->PageCountLabel()->text(), QStringLiteral("of %1").arg(pages));
        EXPECT_FALSE(form->FirstCmd()->isEnabled());
        EXPECT_FALSE(form->PrevCmd()->isEnabled());
        EXPECT_TRUE(form->NextCmd()->isEnabled());
        // The print button is the editor's print action, working on the previewed printer; it
        // is bound again on every page change.
        TvxPrintAction *print = form->PrintAction();
        EXPECT_EQ(print->GetCommand(), 630);
        EXPECT_EQ(print->Caption(), QStringLiteral("&Print"));
        EXPECT_EQ(print->Hint(), QStringLiteral("Print|Print document"));
        EXPECT_EQ(print->SyntPrinter(), &Printer);
        EXPECT_TRUE(print->isEnabled());
        auto *bar = form->findChild<QToolBar *>();
        EXPECT_TRUE(bar && bar->actions().contains(print) && !bar->actions().contains(form->PrintCmd()));
        // Taking the printer away first makes the new binding visible; otherwise the check after
        // the page change would pass without one.
        print->SetSyntPrinter(nullptr);
        form->NextCmd()->trigger();
        EXPECT_EQ(print->SyntPrinter(), &Printer);
        EXPECT_EQ(form->PageEdit()->text(), QStringLiteral("2"));
        EXPECT_TRUE(form->PrevCmd()->isEnabled());
        QLineEdit *edit = form->PageEdit();
        edit->setText(QStringLiteral("3"));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(form->Preview()->CurrentPage(), 3);
        // Text that isn't a number leaves the page at 3 and is replaced by the current page
        // number.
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
    // The guard has to stand before the command runs, because the dialog is answered while
    // ExecuteCommand is still busy.
    platform::TPromptsGuard guard(prompts);
    Memo.ExecuteCommand(cmdPrintPreview);
    EXPECT_GE(pages, 3);
    EXPECT_EQ(prompts.Remaining(), 0u);
    EXPECT_TRUE(prompts.Problems().isEmpty());
}

TEST_F(Preview, TheZoomMenuPageSetupAndClose)
{
    TSyntPreviewForm form;
    form.SetPrinter(&Printer);
    // A wide window: the whole portrait page fits its height, a landscape one its width.
    form.showNormal();
    form.resize(694, 469);
    // The fitted zoom depends on the real size of the view, so the window must be laid out and
    // shown before zooms are compared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QMenu *menu = form.ZoomCmd()->menu();
    ASSERT_TRUE(menu);
    QStringList entries;
    for (QAction *action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(entries, QStringList({QStringLiteral("Whole page"), QStringLiteral("Page width"), QStringLiteral("-"),
                                    QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
                                    QStringLiteral("100%"), QStringLiteral("200%"), QStringLiteral("400%")}));
    TvxSyntPreview *view = form.Preview();
    menu->actions().at(1)->trigger();
    EXPECT_EQ(view->ZoomMode(), TvxCustomPreview::zmPageWidth);
    // The separator takes index 2, so the percentages start at 3 and index 7 is "200%".
    menu->actions().at(7)->trigger();
    EXPECT_EQ(view->ZoomMode(), TvxCustomPreview::zmCustom);
    EXPECT_EQ(view->Zoom(), 200);
    // The refit checked after the page setup needs a fitting mode; a fixed 200 percent would have
    // no reason to change.
    menu->actions().at(0)->trigger();
    EXPECT_EQ(view->ZoomMode(), TvxCustomPreview::zmWholePage);

    // Page setup from the preview: landscape pages hold fewer lines, so there are more of them,
    // and the whole page is fitted again.
    const int pages = view->PageCount();
    const int zoom = view->Zoom();
    TScriptedPrompts prompts{TScriptedAnswer::Act([](QObject *Dialog) {
        auto *dlg = qobject_cast<TPageSetupBaseDlg *>(Dialog);
        EXPECT_TRUE(dlg);
        if (dlg)
            dlg->Orientation()->setCurrentIndex(1);
        return mrOk;
    })};
    platform::TPromptsGuard guard(prompts);
    form.PageSetupCmd()->trigger();
    EXPECT_EQ(Printer.Orientation(), TvxCustomPrinter::poLandscape);
    EXPECT_GT(view->PageCount(), pages);
    EXPECT_EQ(form.PageCountLabel()->text(), QStringLiteral("of %1").arg(view->PageCount()));
    EXPECT_NE(view->Zoom(), zoom) << "a landscape sheet is fitted anew";
    EXPECT_GT(view->PageSize().width(), view->PageSize().height());

    // Close ends a modal run.
    bool closed = false;
    // The timer fires only once an event loop runs, so the button is triggered inside exec()
    // below.
    QTimer::singleShot(0, &form, [&form, &closed] {
        closed = true;
        form.CloseCmd()->trigger();
    });
    // If Close failed to end the dialog, this would do so after ten seconds with -1, turning a
    // hang into a failed check.
    QTimer::singleShot(10000, &form, [&form] { form.done(-1); });
    EXPECT_NE(form.exec(), -1);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(Preview, WithoutAPrinterABlankSheetAndNoActions)
{
    TSyntPreviewForm form;
    EXPECT_FALSE(form.PrintCmd()->isEnabled());
    EXPECT_FALSE(form.PrintAction()->isEnabled());
    EXPECT_FALSE(form.PageSetupCmd()->isEnabled());
    EXPECT_FALSE(form.NextCmd()->isEnabled());
    EXPECT_FALSE(form.LastCmd()->isEnabled());
    EXPECT_FALSE(form.FirstCmd()->isEnabled());
    painttest::Resize(View, 300, 300);
    const QImage image = View.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint middle = image.rect().center();
    const QColor ground = platform::ColorToQColor(clAppWorkSpace, View.palette());
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            white += image.pixel(x, y) == QColor(Qt::white).rgb();
    // The frame takes one pixel on each side of the 50 by 70 sheet, leaving 48 by 68 = 3264 white
    // pixels. The tolerance is two columns of 68.
    EXPECT_NEAR(white, 48 * 68, 2 * 68) << "a 50 x 70 sheet inside its frame";
    EXPECT_EQ(image.pixel(middle), QColor(Qt::white).rgb());
    EXPECT_EQ(image.pixel(middle - QPoint(25, 35)), QColor(Qt::black).rgb()) << "the frame";
    EXPECT_EQ(image.pixel(0, 0), ground.rgb());
}

} // namespace
