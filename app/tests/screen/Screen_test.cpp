// The main window on a real X server: a PHP file opened and highlighted, kept as a screenshot.
#include "ShellTestSupport.h"

#include "../../editor/tests/PaintTestSupport.h"

#include "vxSyntAnalStyles.h"

#include "Graphics.h"

#include <QScreen>

using namespace shelltest;

TEST(Screen, MainWindowWithAHighlightedFile)
{
    Shell shell;
    const QString file = shell.WorkFile(QStringLiteral("shown.php"));
    WriteBytes(file, "<?php\n// A file shown on screen\nfunction shown($x)\n{\n    return $x * 2;\n}\n"
                     "echo shown(21);\n?>\n");
    shell.Start({file});
    TOrvishMain &main = *shell.Main;
    main.activateWindow();
    ASSERT_TRUE(memotest::WaitFor([&] { return main.isActiveWindow(); }, 10000));
    TSyntaxMemo &memo = *shell.Active()->EditorMaster;
    // The length of the first two lines, 6 + 26 = 32, is the offset of the word function on the
    // third line. Text added above that word in the file must be added here too.
    const int at = QString::fromLatin1("<?php\n// A file shown on screen\n").size();
    TSyntaxFormat *style = nullptr;
    // The style may not be there right after loading, so this polls until one is found. Offset 34
    // lies inside the keyword, and the assignment in the condition keeps the style for the colour
    // check below.
    ASSERT_TRUE(memotest::WaitFor([&] { return (style = memo.GetTokenStyleAt(at + 2)) != nullptr; }));
    QApplication::processEvents();
    memotest::WaitFor([] { return false; }, 300); // let the window manager settle

    const QImage window = main.screen()->grabWindow(main.winId()).toImage();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window.save(QStringLiteral(SCREENSHOT_DIR) + QStringLiteral("/main-window.png")));
    const QColor keyword = platform::ColorToQColor(style->Font()->Color());
    const QRect cells = painttest::Cells(memo, 2, 0, 8).translated(memo.viewport()->mapTo(&main, QPoint(0, 0)));
    EXPECT_GT(painttest::CountIn(window.convertToFormat(QImage::Format_RGB32), cells, keyword, 40), 10);
    EXPECT_EQ(main.windowTitle(), QStringLiteral("YJB PHP editor [") + file + QStringLiteral("]"));
    EXPECT_TRUE(shell.Exit());
}
