// A real PHP file in the editor on a real X server, in each font mode, with the PHP lexer and line
// numbers: the text looks the same with and without the numbers beside it, and a screenshot of
// each mode goes beside the test (RealFileOnScreen-mfAuto.png, -mfFixed.png, -mfVariable.png).

#include "AnalysisTestSupport.h"

#include "vxGutter.h"
#include "vxLineNumbers.h"
#include "vxMemoStrings.h"
#include "vxSyntAnalLibrary.h"

#include <QFile>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives an empty string when the file cannot be opened, so a missing fixture is reported by the
// line count check in SetUp instead of by two blank pictures that happen to match.
QString RealPhpFile()
{
    QFile file(QStringLiteral(PENDREL_TEST_SOURCE_DIR "/editor/tests/data/order-service.php"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class RealFileOnScreen : public memotest::WithApp, public ::testing::TestWithParam<TMonoFontMode> {
protected:
    // The memo's lexer comes from here. Members are destroyed in reverse order, so standing before
    // Window keeps the library alive until Window has deleted the memo.
    synttest::ShippedLibrary Library;
    QWidget Window;
    TSyntaxMemo *Memo = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run this test under Xvfb";
        auto *layout = new QVBoxLayout(&Window);
        layout->setContentsMargins(0, 0, 0, 0);
        Memo = new TSyntaxMemo(&Window);
        layout->addWidget(Memo);
        Memo->Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
        Memo->Font()->SetSize(10);
        Memo->GetLines()->SetTextStr(RealPhpFile());
        ASSERT_GT(Memo->LineCount(), 50) << "the PHP fixture is missing";
        Memo->SetSyntaxAnalyzer(Library.Lexer(QStringLiteral("SyntAnal16")));
        // The analysis has to be over before the first shot: highlighting that arrived between the
        // two shots would recolour the text and count as a difference.
        ASSERT_TRUE(memotest::Analyzed(*Memo));
        Memo->SetMonoFontMode(GetParam());
        // No caret: it blinks.
        Memo->setFocusPolicy(Qt::NoFocus);
        Window.resize(1200, 800);
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }

    // Takes the picture from the X server, not from a widget render. The five rounds of events and
    // 20 ms waits give the repaint about 100 ms to reach the screen.
    QImage Shot()
    {
        Memo->viewport()->update();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
        return Window.screen()->grabWindow(Window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
};

TEST_P(RealFileOnScreen, TextLooksTheSameWithAndWithoutLineNumbers)
{
    const QString mode = QString::fromLatin1(QMetaEnum::fromType<TMonoFontMode>().valueToKey(GetParam()));
    const QPoint origin = Memo->viewport()->mapTo(&Window, QPoint(0, 0));
    // One size, fixed before either shot, serves both crops, because their rows are compared byte
    // by byte.
    const int width = Memo->viewport()->width() - Memo->Gutter()->Width() - 40;
    const int height = Memo->viewport()->height();

    Memo->LineNumbers()->SetVisible(true);
    const QImage with = Shot();
    with.save(QStringLiteral(SCREENSHOT_DIR "/RealFileOnScreen-%1.png").arg(mode));
    // The left edge of the text depends on whether the numbers are shown, so each crop asks for
    // TextLeft in its own state and starts at the same character.
    const QImage withText = with.copy(origin.x() + Memo->TextLeft(), origin.y(), width, height);
    Memo->LineNumbers()->SetVisible(false);
    const QImage withoutText = Shot().copy(origin.x() + Memo->TextLeft(), origin.y(), width, height);

    int rows = 0;
    // RGB32 rows are four bytes a pixel with no padding, so the comparison covers pixels only.
    // Counting the rows instead of stopping at the first tells a small difference from a shifted
    // text.
    for (int y = 0; y < height; ++y)
        if (std::memcmp(withText.constScanLine(y), withoutText.constScanLine(y), std::size_t(withText.bytesPerLine())) != 0)
            ++rows;
    EXPECT_EQ(rows, 0) << "rows of text that change when the numbers are shown";
}

INSTANTIATE_TEST_SUITE_P(FontModes, RealFileOnScreen, ::testing::Values(mfAuto, mfFixed, mfVariable),
                         [](const ::testing::TestParamInfo<TMonoFontMode> &Info) {
                             // The enum key becomes the end of the test's name, as in mfFixed. It
                             // must be a key of the enum, since valueToKey gives null for other
                             // values.
                             return std::string(QMetaEnum::fromType<TMonoFontMode>().valueToKey(Info.param));
                         });

} // namespace
