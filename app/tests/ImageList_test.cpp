// The main image list: every index a view asks for holds its own picture, and a document's tab
// shows whether it has unsaved changes.
#include "ShellTestSupport.h"

#include "MainImages.h"

#include "ImageList.h"

#include <QIcon>
#include <QSet>

using namespace shelltest;

namespace {

// Stops at the first pixel that is not fully transparent. An image without pixels has none and
// yields false.
bool HasInk(const QImage &Image)
{
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (qAlpha(Image.pixel(x, y)) != 0)
                return true;
    return false;
}

// The picture a tab shows, as the image list holds it.
QImage TabPicture(QTabWidget *Tabs, int Index)
{
    // Converted to ARGB32 like ListPicture below, so that the two are compared pixel by pixel in
    // one format.
    return Tabs->tabIcon(Index).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage ListPicture(const TImageList *Images, int Index)
{
    return Images->Image(Index).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(MainImages, EveryUsedIndexHoldsItsOwnPictureAndTheOthersAreClear)
{
    Shell shell;
    shell.Start();
    auto *files = shell.Main->findChild<TImageList *>(QStringLiteral("files"));
    ASSERT_NE(files, nullptr);
    // Looking the list up by object name and using the member must lead to the same object.
    ASSERT_EQ(files, shell.Main->files);
    EXPECT_EQ(files->Width(), 16);
    EXPECT_EQ(files->Height(), 16);

    const QSet<int> drawn(mainimages::DrawnIndices().begin(), mainimages::DrawnIndices().end());
    // A sample of indices that must be among the drawn ones, whatever else the list of drawn
    // indices holds.
    for (int index : {0, 1, 196, 308, 486, 487, 628, 647, 648, 650, 651, 652})
        EXPECT_TRUE(drawn.contains(index)) << index;
    // The highest index sampled above is 652, so at least 653 entries are needed.
    ASSERT_GE(files->Count(), 653);

    // Only drawn pictures are collected; the clear ones all look alike and would count as
    // duplicates.
    QList<QImage> seen;
    for (int index = 0; index < files->Count(); ++index) {
        SCOPED_TRACE(index);
        const QImage picture = ListPicture(files, index);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(16, 16));
        // Checks both directions: a drawn index must have ink, and an index not listed as drawn
        // must have none.
        EXPECT_EQ(HasInk(picture), drawn.contains(index));
        if (drawn.contains(index)) {
            EXPECT_FALSE(seen.contains(picture)) << "two indices share one picture";
            seen << picture;
        }
    }
}

TEST(MainImages, TabShowsWhetherTheDocumentHasUnsavedChanges)
{
    Shell shell;
    shell.Start();
    const QString file = shell.WorkFile(QStringLiteral("page.php"));
    WriteBytes(file, "<?php echo 1; ?>\n");
    TEditorFrame *frame = shell.Main->OpenFile(file);
    ASSERT_NE(frame, nullptr);
    QTabWidget *tabs = shell.Main->PageControl1;
    const QImage saved = ListPicture(shell.Main->files, mainimages::SavedDocument);
    const QImage modified = ListPicture(shell.Main->files, mainimages::ModifiedDocument);
    // If both pictures were the same, the comparisons below could not tell a saved document from a
    // modified one.
    ASSERT_NE(saved, modified);
    // Looks the tab up by its frame each time, so it still finds the right one after another tab
    // was added.
    const auto tabOf = [&](TEditorFrame *Frame) { return TabPicture(tabs, tabs->indexOf(Frame)); };

    EXPECT_EQ(tabOf(frame), saved);
    shell.Type(frame, QStringLiteral("x"));
    EXPECT_EQ(tabOf(frame), modified);

    // Another document coming and going to the front leaves the first one's picture alone.
    shell.Trigger("templPHP");
    TEditorFrame *second = shell.Active();
    ASSERT_NE(second, frame);
    EXPECT_EQ(tabOf(frame), modified);

    // The new document is in front at this point, so the first one is brought back before saving.
    shell.Main->ActivateFrame(frame);
    shell.Trigger("actSave");
    EXPECT_FALSE(frame->GetModified());
    EXPECT_EQ(tabOf(frame), saved);

    // The flag alone, without any typing, must change the picture as well.
    frame->SetModified(true);
    EXPECT_EQ(tabOf(frame), modified);
    frame->SetModified(false);
    EXPECT_EQ(tabOf(frame), saved);
}
