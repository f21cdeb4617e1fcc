// The remote list without a server: sizes, the columns, the keyboard find and the local copy's
// name.
#include "FtpListView.h"
#include "Guard.h"
#include "RemoteCopyFile.h"

#include "../../editor/tests/SyntMemoTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>
#include <QFileInfo>
#include <QHeaderView>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/stat.h>

using platform::ftp::TFtpListingEntry;

namespace {

TFtpListingEntry Entry(const char *Name, bool Folder = false)
{
    TFtpListingEntry entry;
    entry.Name = QLatin1String(Name);
    entry.Size = QStringLiteral("10");
    entry.IsFolder = Folder;
    return entry;
}

// Drags Data onto the report view's viewport and drops it there; true when the drop was taken.
bool DropOn(TMFtpListView &View, QMimeData &Data)
{
    // Item views receive drag events on their viewport, not on the view itself. The drop is sent
    // even if the enter event was refused, so a view that takes no files has to turn down the drop
    // as well. The events only point to Data, which stays the caller's.
    QWidget *target = View.ReportView()->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace

TEST(FtpListModel, SizesShowInWholeKilobytes)
{
    // The thousands separator depends on the default locale, so the test fixes it and puts the old
    // one back at the end. The checks in between use EXPECT, which lets the test reach that line
    // even after a mismatch.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    const struct {
        const char *Size;
        const char *Shown;
    } cases[] = {
        {"0", "0KB"},           {"100", "1KB"},         {"1536000", "1,500KB"}, {"abc", "1KB"},
        {"511", "1KB"},         {"1024", "1KB"},        {"2047", "2KB"},        {"1073741824", "1,048,576KB"},
    };
    // 1536000 / 1024 gives 1,500KB exactly. Small sizes never shrink to nothing: 100 and 511 bytes
    // show 1KB, and only a true 0 shows 0KB. Text that is no number shows 1KB too.
    for (const auto &c : cases)
        EXPECT_EQ(TFtpListModel::FormatSize(QLatin1String(c.Size)), QLatin1String(c.Shown)) << c.Size;
    QLocale::setDefault(before);
}

TEST(FtpListView, ShowsEightColumnsAndFindsByTypedPrefixWrapping)
{
    // Widgets need a running QApplication. Declared before the view, this object is destroyed
    // after it.
    memotest::WithApp app;
    TMFtpListView view;
    QTreeView *report = view.ReportView();
    const char *headers[] = {"Name", "Size", "Type", "Modified", "Attributes", "Owner", "Group", "Description"};
    const int widths[] = {128, 84, 108, 108, 80, 80, 80, 128};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(view.Model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), QLatin1String(headers[i]));
        EXPECT_EQ(report->columnWidth(i), widths[i]) << headers[i];
    }
    EXPECT_TRUE(view.Model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight);

    TFtpListModel &model = *view.Model();
    model.FFolders = {Entry("beta", true)};
    model.FFiles = {Entry("alpha.txt"), Entry("Bravo.php"), Entry("notes")};
    // The rebuilt list has the parent row at 0, then the folder "beta" at 1, then the files at 2
    // to 4: "alpha.txt", "Bravo.php" and "notes". The row numbers below rest on this order.
    model.Rebuild(true);
    ASSERT_EQ(view.Count(), 5);
    EXPECT_EQ(view.Caption(0), QStringLiteral("Parent Directory"));
    EXPECT_EQ(model.data(model.index(1, 2), Qt::DisplayRole).toString(), QStringLiteral("File Folder"));
    EXPECT_FALSE(model.data(model.index(3, 2), Qt::DisplayRole).toString().isEmpty());

    // Positions count the parent row; the find ignores case and wraps past the end.
    EXPECT_EQ(view.ListDataFind(QStringLiteral("b"), 0, true), 1);
    // From row 2 the search passes "alpha.txt" and stops at "Bravo.php". For "BE" nothing fits
    // from there on, so the answer is row 1 by wrapping, or -1 when the last argument forbids it.
    EXPECT_EQ(view.ListDataFind(QStringLiteral("b"), 2, true), 3);
    EXPECT_EQ(view.ListDataFind(QStringLiteral("BE"), 2, true), 1);
    EXPECT_EQ(view.ListDataFind(QStringLiteral("BE"), 2, false), -1);
    EXPECT_EQ(view.ListDataFind(QStringLiteral("zz"), 0, true), -1);

    // Typing in the list moves to the next name with that prefix.
    view.resize(600, 300);
    view.show();
    // The selection starts on "beta", so the key press has to move the current row from 1 to 4 and
    // replace the selected name.
    view.SelectItems({1});
    report->setFocus();
    QTest::keyClick(report, Qt::Key_N);
    EXPECT_EQ(report->currentIndex().row(), 4);
    EXPECT_EQ(view.SelectedFiles(), QStringList{QStringLiteral("notes")});

    // Selected names in list order, the parent row a folder.
    view.SelectItems({3, 0, 1, 2});
    EXPECT_EQ(view.SelectedFolders(), (QStringList{QStringLiteral("Parent Directory"), QStringLiteral("beta")}));
    EXPECT_EQ(view.SelectedFiles(), (QStringList{QStringLiteral("alpha.txt"), QStringLiteral("Bravo.php")}));
}

TEST(RemoteCopyFile, RefusesNamesThatAreNoPlainComponentAndNeverReusesAName)
{
    QTemporaryDir dir;
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    // The last name holds a NUL character in its middle. System calls end a path there, so "a",
    // NUL, "b" would quietly become "a" if it were let through.
    for (const QString &name : {QStringLiteral("../x"), QStringLiteral(".."), QStringLiteral("."), QStringLiteral("a/b"),
                                QStringLiteral(""), QStringLiteral("a") + QChar(0) + QStringLiteral("b")}) {
        QString error;
        EXPECT_TRUE(CreateLocalCopy(tmp, name, &error).isEmpty()) << name.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(tmp + QStringLiteral("/x")));

    // Many copies of one name: each a new private file in a private folder.
    QSet<QString> paths;
    // The set drops duplicates, so a size of 200 proves that no path was handed out twice,
    // although the same name is asked for each time.
    for (int i = 0; i < 200; ++i) {
        const QString path = CreateLocalCopy(tmp, QStringLiteral("index.php"));
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(QFileInfo(path).fileName().endsWith(QStringLiteral("_index.php")));
        paths.insert(path);
    }
    EXPECT_EQ(paths.size(), 200);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(*paths.begin()).constData(), &info), 0);
    // The mask keeps the permission bits and drops the file type. 0600 lets only the owner read
    // and write the copy; 0700 below closes the folder to others. The test never makes that folder
    // itself, so its mode comes from CreateLocalCopy.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(tmp).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(FtpListView, AcceptingCollectsTheDroppedNames)
{
    memotest::WithApp app;
    TMFtpListView view;
    view.resize(400, 300);
    view.show();
    int dropped = 0;
    view.OnFileDropped = [&] { ++dropped; };
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.php")), QUrl::fromLocalFile(QStringLiteral("/tmp/two.css"))});
    const auto drop = [&] { DropOn(view, data); };
    // Not accepting (the form's setting): nothing is collected.
    drop();
    EXPECT_EQ(dropped, 0);
    EXPECT_TRUE(view.DroppedFiles.isEmpty());

    view.SetAccept(true);
    drop();
    // The listener is called once for the whole drop, not once per file: two names arrive with a
    // single call.
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(view.DroppedFiles, (QStringList{QStringLiteral("/tmp/one.php"), QStringLiteral("/tmp/two.css")}));
}

// The drop listener runs inside the list's event filter: a failure there is logged once through
// the shell's guard, and the next drop is taken as usual.
TEST(FtpListView, AFailingDropListenerIsLoggedOnceAndTheListGoesOn)
{
    memotest::WithApp app;
    QStringList logged;
    // The sink refers to the local list "logged", so it is taken out again at the end of the test;
    // otherwise a later log line would write to a list that no longer exists.
    app::SetLogSink([&logged](const QString &Line) { logged << Line; });
    TMFtpListView view;
    view.resize(400, 300);
    view.show();
    view.SetAccept(true);
    bool failing = true;
    int dropped = 0;
    view.OnFileDropped = [&] {
        if (failing)
            throw std::runtime_error("drop listener failed");
        ++dropped;
    };
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.php"))});
    const auto drop = [&] { return DropOn(view, data); };
    EXPECT_TRUE(drop()) << "a drop whose handling failed is taken, not passed on half done";
    EXPECT_EQ(logged.filter(QStringLiteral("drop listener failed")).size(), 1) << logged.join(u'\n').toStdString();
    failing = false;
    EXPECT_TRUE(drop());
    EXPECT_EQ(dropped, 1);
    // One name, not two: the second drop does not add to what the failed one may have left behind.
    EXPECT_EQ(view.DroppedFiles, QStringList{QStringLiteral("/tmp/one.php")});
    app::SetLogSink(nullptr);
}
