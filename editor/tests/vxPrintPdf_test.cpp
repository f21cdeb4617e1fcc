// Printing to PDF files with real fonts, read back with the poppler tools: page counts, the text
// and where it stands, and the colours of a page.

#include "PrintTestSupport.h"

#include "vxActns.h"
#include "vxCommands.h"
#include "vxPreviewFm.h"
#include "vxPrint.h"

#include "vxSyntAnalClient.h"

#include "Clock.h"
#include "ScriptedPrompts.h"

#include <QAction>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Library = synttest::ShippedLibrary;

// Runs a poppler tool; its standard output.
QString Run(const QString &Program, const QStringList &Arguments)
{
    // Waits up to a minute for the tool, which must be on the search path. Failures are recorded
    // as expectations, so the caller goes on with whatever output there is. Error output is read
    // apart and does not mix with the text that is parsed.
    QProcess process;
    process.start(Program, Arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << Program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << Program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Takes the number from the "Pages:" line of pdfinfo. Without such a line the result is -1, which
// equals no real page count.
int PdfPages(const QString &File)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Run(QStringLiteral("pdfinfo"), {File}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The same number as first and last page limits the output to one page; "-layout" keeps the
// arrangement on paper and the final "-" sends the text to standard output.
QString PageText(const QString &File, int Page)
{
    return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(Page),
                                             QStringLiteral("-l"), QString::number(Page), File, QStringLiteral("-")});
}

// The words of a page with their boxes in points from the page's top left corner.
struct Word {
    QString Text;
    double Left;
    double Top;
};

std::vector<Word> PageWords(const QString &File, int Page)
{
    const QString html = Run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(Page), QStringLiteral("-l"),
                              QString::number(Page), File, QStringLiteral("-")});
    // Captures the left and top side and the word; the other two sides are matched but not kept.
    // The words stay in the tool's order, which the callers of Find and front() rely on.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    std::vector<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(3);
        text.replace(QLatin1String("&lt;"), QLatin1String("<"));
        text.replace(QLatin1String("&gt;"), QLatin1String(">"));
        text.replace(QLatin1String("&quot;"), QLatin1String("\""));
        text.replace(QLatin1String("&apos;"), QLatin1String("'"));
        // The ampersand comes last: "&amp;lt;" has to become "&lt;", and replacing it earlier
        // would turn it into "<".
        text.replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// Compares whole words and returns the first match, or null. The pointer leads into Words, so the
// vector must outlive it; callers keep it in a variable.
const Word *Find(const std::vector<Word> &Words, const QString &Text)
{
    for (const Word &w : Words)
        if (w.Text == Text)
            return &w;
    return nullptr;
}

// Page Page of File as a picture at XDpi x YDpi.
QImage PagePicture(const QString &File, int Page, const QString &Dir, int XDpi = 40, int YDpi = 40)
{
    // With "-singlefile" the name carries no page number, so the picture is page.png whatever the
    // page. A later call with the same folder overwrites it.
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-rx"), QString::number(XDpi), QStringLiteral("-ry"),
                                     QString::number(YDpi), QStringLiteral("-png"),
                                     QStringLiteral("-f"), QString::number(Page), QStringLiteral("-l"),
                                     QString::number(Page), QStringLiteral("-singlefile"), File, Dir + QStringLiteral("/page")});
    return QImage(Dir + QStringLiteral("/page.png")).convertToFormat(QImage::Format_RGB32);
}

// Sets up an editor and a printer whose output goes to a PDF file in a temporary folder; a test
// prints and then reads File with the helpers above. The order matters: the application base is
// built before the widgets, and members end in reverse, the printer before its editor and the
// editor before the library its lexer comes from.
class PrintPdf : public memotest::WithApp, public ::testing::Test {
protected:
    Library Lib;
    TSyntaxMemo Memo;
    TvxSyntPrinter Printer;
    QTemporaryDir Dir;
    QString File;

    PrintPdf()
    {
        Memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
        File = Dir.filePath(QStringLiteral("out.pdf"));
        // The system printer is set up in place. With a PDF file as output no real device is
        // needed, and A4 with fixed margins keeps the positions on the page comparable.
        QPrinter *printer = Printer.SystemPrinter();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(File);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
        Printer.SetSyntMemo(&Memo);
    }

    void SetPhp(const QString &Text)
    {
        Memo.GetLines()->SetTextStr(Text);
        Memo.SetSyntaxAnalyzer(Lib.Lexer(QStringLiteral("SyntAnal16")));
        // Analyses the whole text now, so the printed result does not depend on how far the
        // analysis had come.
        Memo.GetClientAnalyzer()->CompleteAnalysis();
    }

    // Numbered lines of PHP: "echo 'line N';".
    static QString Lines(int Count)
    {
        QString text = QStringLiteral("<?php\n");
        for (int i = 2; i <= Count; ++i)
            text += QStringLiteral("echo 'line%1';\n").arg(i);
        return text;
    }
};

// The rows of Area in Image that hold ink, counted from Area's top.
QList<int> InkRows(const QImage &Image, const QRect &Area)
{
    // Only the part of Area inside the picture is searched, but rows are counted from Area's own
    // top. A row counts from its first pixel darker than 160 and is entered once, so the list
    // ascends without repeats, as Runs needs it.
    QList<int> rows;
    const QRect area = Area & Image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(Image.pixel(x, y)) < 160) {
                rows << y - Area.top();
                break;
            }
    return rows;
}

// The runs of consecutive rows.
int Runs(const QList<int> &Rows)
{
    // A row opens a run if it is the first or does not follow directly on the one before: 3, 4, 5,
    // 9, 10 gives 2.
    int runs = 0;
    for (qsizetype i = 0; i < Rows.size(); ++i)
        runs += i == 0 || Rows[i] != Rows[i - 1] + 1;
    return runs;
}

// Rows of A without a row of B within Tolerance.
QList<int> Unmatched(const QList<int> &A, const QList<int> &B, int Tolerance)
{
    // Looks in one direction only, so a full comparison needs a second call with the lists
    // exchanged. With a tolerance of 2, row 10 is matched by 12 but not by 13; an empty B leaves
    // all of A.
    QList<int> lonely;
    for (const int row : A)
        if (std::none_of(B.begin(), B.end(), [&](int Other) { return std::abs(Other - row) <= Tolerance; }))
            lonely << row;
    return lonely;
}

// The preview draws what prints: a page of the preview window and the same page of the PDF that its
// print button writes, rendered at the preview's scale (100 %: the screen's resolution), hold text in
// the same rows.
TEST_F(PrintPdf, ThePreviewShowsWhatItsPrintButtonPrints)
{
    SetPhp(Lines(150));
    Printer.SetHeader(QStringLiteral("upper"));
    Printer.SetFooter(QStringLiteral("Page #Page#"));
    TSyntPreviewForm form;
    form.SetPrinter(&Printer);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TvxSyntPreview *view = form.Preview();
    ASSERT_GE(view->PageCount(), 2);
    // At 100 % a pixel of the preview is a pixel of the screen, so the PDF can be rendered at the
    // screen's resolution and compared row by row.
    view->SetZoom(100);
    view->SetCurrentPage(2);
    const QImage shown = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The sheet's corner in the viewport: the gap around the page, less what is scrolled away.
    const QPoint origin = QPoint(TvxCustomPreview::GapLeft, TvxCustomPreview::GapTop) - view->ScrollPos();
    const QRect sheet(origin, view->PageSize());

    // The print button asks first, offering every page of the document.
    TScriptedPrompts prompts{TScriptedAnswer::Act([view](QObject *Dialog) {
        auto *dialog = qobject_cast<QPrintDialog *>(Dialog);
        EXPECT_TRUE(dialog);
        // Cancelling here keeps a wrong dialog from starting a print job; the failed expectation
        // above has already recorded it.
        if (!dialog)
            return mrCancel;
        EXPECT_EQ(dialog->fromPage(), 1);
        EXPECT_EQ(dialog->toPage(), view->PageCount());
        return mrOk;
    })};
    platform::TPromptsGuard guard(prompts);
    auto *bar = form.findChild<QToolBar *>();
    ASSERT_TRUE(bar);
    // The button itself is clicked, not its action triggered, to go the same way as a user.
    QWidget *button = bar->widgetForAction(form.PrintAction());
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // No scripted answer is left over, so the dialog did appear.
    EXPECT_EQ(prompts.Remaining(), 0u);
    EXPECT_TRUE(prompts.Problems().isEmpty());
    ASSERT_EQ(PdfPages(File), view->PageCount());
    const TvxPrinterInfo &info = Printer.PrinterInfo();
    // Horizontal and vertical resolution are passed separately, as they may differ. The sizes are
    // then allowed to differ by two pixels for rounding.
    const QImage printed = PagePicture(File, 2, Dir.path(), info.ScreenXResolution, info.ScreenYResolution);
    ASSERT_FALSE(printed.isNull());
    EXPECT_NEAR(printed.width(), sheet.width(), 2);
    EXPECT_NEAR(printed.height(), sheet.height(), 2);

    // Inside the sheet's frame, as far as the window shows it.
    const QRect inner = sheet.adjusted(2, 2, -2, -2);
    // The last row of the sheet that the window shows, counted from the inner area's top. The
    // preview may end before the page does, and printed rows beyond this have no counterpart.
    const int visible = std::min(inner.bottom(), shown.height() - 1) - inner.top();
    const QList<int> previewRows = InkRows(shown, inner);
    // The printed page is cut by the same 2 pixels as the sheet, so row 0 means the same place in
    // both lists.
    QList<int> printedRows;
    for (const int row : InkRows(printed, QRect(2, 2, printed.width() - 4, printed.height() - 4)))
        if (row <= visible)
            printedRows << row;
    EXPECT_GT(previewRows.size(), 100);
    // The same lines of text: as many runs of rows with ink, apart from one cut by the window's edge.
    EXPECT_NEAR(Runs(previewRows), Runs(printedRows), 1);
    EXPECT_GT(Runs(previewRows), 10);
    EXPECT_EQ(Unmatched(previewRows, printedRows, 2), QList<int>()) << "rows with ink only in the preview";
    EXPECT_EQ(Unmatched(printedRows, previewRows, 2), QList<int>()) << "rows with ink only on paper";

    // Ctrl+P prints every page straight away, with no dialog.
    ASSERT_TRUE(QFile::remove(File));
    // The old file is gone, so the page count read next can only come from this job.
    form.PrintCmd()->trigger();
    EXPECT_EQ(PdfPages(File), view->PageCount());
    EXPECT_EQ(prompts.Records().size(), 1u) << "nothing more was asked";
}

TEST_F(PrintPdf, FooterFieldsAndHeaderLinesOnEveryPage)
{
    // The clock is fixed so that the date in the footer is known in advance.
    platform::TTestClock clock;
    const QDateTime now(QDate(2026, 3, 14), QTime(15, 9, 26));
    clock.SetDateTime(now);
    platform::TClockGuard guard(clock);
    SetPhp(Lines(200));
    // The two tabs push the page number to the right end of the footer; the positions below check
    // this on a page that is about 595 points wide.
    Printer.SetFooter(QStringLiteral("#DateTime#\t\tPage #Page#"));
    Printer.SetHeader(QStringLiteral("upper\nlower"));
    Printer.Print();
    const int pages = Printer.GetPageCount();
    ASSERT_GE(pages, 3);
    EXPECT_EQ(PdfPages(File), pages);
    const std::vector<Word> words = PageWords(File, 3);
    // Formatted with the system's locale like the footer. The PDF is read back word by word, so
    // only the part before the first blank is looked for.
    const QString dateTime = QLocale::system().toString(now, QLocale::ShortFormat);
    const Word *date = Find(words, dateTime.section(QLatin1Char(' '), 0, 0));
    const Word *three = Find(words, QStringLiteral("3"));
    const Word *page = Find(words, QStringLiteral("Page"));
    ASSERT_TRUE(date && three && page) << PageText(File, 3).toStdString();
    EXPECT_LT(date->Left, 50) << "the date and time at the left";
    EXPECT_GT(page->Left, 400) << "the page number at the right";
    EXPECT_GT(three->Left, page->Left);
    EXPECT_NEAR(three->Top, page->Top, 1);
    const Word *upper = Find(words, QStringLiteral("upper"));
    const Word *lower = Find(words, QStringLiteral("lower"));
    ASSERT_TRUE(upper && lower);
    EXPECT_LT(upper->Top, lower->Top) << "header lines in their order";
    const Word *text = Find(words, QStringLiteral("echo"));
    ASSERT_TRUE(text);
    EXPECT_LT(lower->Top, text->Top) << "the header above the text";
    EXPECT_LT(text->Top, page->Top) << "the footer below it";
}

TEST_F(PrintPdf, FirstPageWithoutHeadlineStartsAtTheTopMargin)
{
    SetPhp(Lines(150));
    Printer.SetHeader(QStringLiteral("HEADLINE"));
    // Line numbers are switched on, so their absence on the first page comes from the headline
    // setting and not from a default.
    Printer.SetLineNumbersPos(TvxSyntPrinter::lnpLeft);
    Printer.SetFirstPageHeadline(false);
    // One inch is 72 points. The check allows 6 more or less, as the box of a word need not begin
    // exactly at the margin.
    Printer.SetMarginTop(1);
    Printer.Print();
    ASSERT_GE(PdfPages(File), 2);
    const std::vector<Word> first = PageWords(File, 1);
    EXPECT_FALSE(Find(first, QStringLiteral("HEADLINE")));
    EXPECT_FALSE(Find(first, QStringLiteral("1"))) << "no line numbers";
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front().Text, QStringLiteral("<?php"));
    EXPECT_NEAR(first.front().Top, 72, 6) << "one inch from the paper's top";
    const std::vector<Word> second = PageWords(File, 2);
    EXPECT_TRUE(Find(second, QStringLiteral("HEADLINE")));
}

TEST_F(PrintPdf, OddLeftLineNumbersSwapSidesPageByPage)
{
    SetPhp(Lines(300));
    Printer.SetLineNumbersPos(TvxSyntPrinter::lnpOddLeft);
    Printer.Print();
    ASSERT_GE(PdfPages(File), 5);
    for (int page = 1; page <= 5; ++page) {
        const std::vector<Word> words = PageWords(File, page);
        // PageStart counts lines from zero and the printed numbers start at 1, so the first page
        // has to show 1. The number is compared with the first "echo" of the same page, which need
        // not be on the same line.
        const int line = Printer.PageStart(page).Line + 1;
        const Word *number = Find(words, QString::number(line));
        const Word *text = Find(words, QStringLiteral("echo"));
        ASSERT_TRUE(number && text) << page;
        if (page % 2 == 1)
            EXPECT_LT(number->Left, text->Left) << page;
        else
            EXPECT_GT(number->Left, text->Left) << page;
    }
}

TEST_F(PrintPdf, TheSelectionPrintsFromTheMiddleOfOneLineToTheMiddleOfAnother)
{
    SetPhp(Lines(20));
    const int from = Memo.LineIndex(9) + 5;  // "echo 'line10';" from "'line10';"
    const int to = Memo.LineIndex(11) + 4;   // "echo" of line 12
    Memo.SetSelection(from, to - from);
    Memo.ExecuteCommand(cmdPrintSelection);
    EXPECT_EQ(PdfPages(File), 1);
    // The layout output pads lines with blanks and closes a page with a form feed; trimming
    // removes both and leaves the bare text to compare.
    const QStringList lines = PageText(File, 1).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList trimmed;
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            trimmed << line.trimmed();
    EXPECT_EQ(trimmed, (QStringList{QStringLiteral("'line10';"), QStringLiteral("echo 'line11';"), QStringLiteral("echo")}));
}

TEST_F(PrintPdf, AnEmptyDocumentPrintsOnePage)
{
    SetPhp(QString());
    // With no text the command starts no job, so no file appears. Calling Print() directly does
    // print, and gives one empty page.
    Memo.ExecuteCommand(cmdPrint);
    EXPECT_FALSE(QFile::exists(File)) << "the command waits for text";
    Printer.Print();
    EXPECT_EQ(PdfPages(File), 1);
}

TEST_F(PrintPdf, ColourModesOnAColouredBackground)
{
    // A line of blanks on yellow: the page shows the background alone, without glyphs.
    SetPhp(QStringLiteral("<?php\n                    \n"));
    TStylesCollection styles;
    auto *marked = new TSyntaxFormat(&styles);
    marked->SetBgColor(clYellow);
    const int from = Memo.LineIndex(1);
    const int to = from + Memo.LineLength(1);
    // Next tells the editor where to ask again: before the marked line it is the line's start,
    // inside it the style is added and Next becomes its end, and behind it nothing is changed.
    Memo.SetOnGetStyleEntry(TMethod(QStringLiteral("E"), std::function<TGetStyleEntryEvent>(
        [&](TCustomSyntaxMemo *, int Pos, TStyleEntries *List, int &Next) {
            if (Pos < from) {
                Next = from;
            } else if (Pos < to) {
                AddStyleEntry(*List, marked, from, to);
                Next = to;
            }
        })));
    // Removes the old file before each job, so the pixels counted come from the mode being tested.
    // The rectangle is larger than an A4 page at 40 dpi, about 331 x 468, and so takes in the
    // whole page; a colour may be off by 6.
    const auto count = [&](TvxCustomPrinter::TPrintColorMode Mode, QColor Color) {
        Printer.SetColorMode(Mode);
        QFile::remove(File);
        Printer.Print();
        return painttest::CountIn(PagePicture(File, 1, Dir.path()), QRect(0, 0, 2000, 2000), Color, 6);
    };
    // Yellow has full red and green and no blue, so only these two weights count: (5355 + 44370) /
    // 256 gives 194.
    const int grey = (21 * 255 + 174 * 255) / 256;
    EXPECT_GT(count(TvxCustomPrinter::cmRGB, QColor(255, 255, 0)), 100);
    EXPECT_EQ(count(TvxCustomPrinter::cmGrayScale, QColor(255, 255, 0)), 0);
    EXPECT_GT(count(TvxCustomPrinter::cmGrayScale, QColor(grey, grey, grey)), 100);
    EXPECT_EQ(count(TvxCustomPrinter::cmBlackWhite, QColor(255, 255, 0)), 0);
    EXPECT_LT(count(TvxCustomPrinter::cmBlackWhite, QColor(grey, grey, grey)), 20) << "at most the edges of glyphs";
}

TEST_F(PrintPdf, AJobThatCannotStartIsReported)
{
    SetPhp(QStringLiteral("<?php\n"));
    // The folders do not exist and the output file cannot be created, which makes the start of the
    // job fail.
    Printer.SystemPrinter()->setOutputFileName(Dir.filePath(QStringLiteral("missing/folder/out.pdf")));
    // One answer is ready for the message that reports the failure; its text is checked after the
    // call.
    TScriptedPrompts prompts{TScriptedAnswer::Button(mrOk)};
    platform::TPromptsGuard guard(prompts);
    Printer.Print();
    EXPECT_EQ(prompts.Messages(), QStringList{QStringLiteral("The print job could not be started")});
    // No page is being printed any more: the failed start leaves no job half open.
    EXPECT_EQ(Printer.PrintingPage(), -1);
}

} // namespace
