// The editor state file through real files in a temporary folder, the control's LoadFromFile and
// SaveToFile around it, and the in-memory state storage.
#include "vxSyntMemoState.h"

#include "SyntMemoTestSupport.h"

#include "IniFile.h"
#include "ScriptedPrompts.h"
#include "StringList.h"
#include "vxMemoStrings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SampleText()
{
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("line %1 abcdefghij").arg(i, 2, 10, QLatin1Char('0'));
    return lines.join(QStringLiteral("\r\n")); // 20 lines of 18 characters, 398 in all
}

// A file that can't be opened reads as empty, the same as an empty one, so a comparison with
// non-empty bytes also fails when the file is missing.
QByteArray ReadBytes(const QString &Name)
{
    QFile file(Name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The helper returns void because ASSERT_TRUE needs that, and a failed assertion leaves only this
// helper, not the calling test. The file is opened without text mode, so "\n" reaches the disk
// unchanged, and it is closed on return, before a memo reads it.
void WriteBytes(const QString &Name, const QByteArray &Bytes)
{
    QFile file(Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Bytes);
}

// Being a base class, WithApp is constructed before the two memos, which are members. Tests change
// Memo, carry its state through a file or a storage, and look for it in Other.
class MemoState : public ::testing::Test, public memotest::WithApp {
protected:
    // Both editors start with the same text, so an offset saved from one is valid in the other. A
    // failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        for (TSyntaxMemo *memo : {&Memo, &Other})
            memo->SetText(SampleText());
    }
    QString File(const QString &Name = QStringLiteral("state.ini")) const { return Dir.filePath(Name); }

    // One user range, one marker and one bookmark, so every member has something to write.
    void Populate()
    {
        TUserRange *range = Memo.UserRanges()->Add();
        range->SetStartPos(10);
        range->SetEndPos(250);
        range->SetLineBreaks(TUserRange::lbTop | TUserRange::lbBottom);
        range->SetCollapsable(true);
        range->SetStyle(QStringLiteral("Note"));
        // The five values appear in the same order in the text form, "0;3;4;12;300"; the last one
        // is the marker's Position.
        auto marker = std::make_unique<TMarker>();
        *marker = TMarker{0, 3, 4, 12, 300};
        Memo.Markers().push_back(std::move(marker));
        // The bookmark's index, not its place in the collection, chooses the key: it is saved as
        // Bookmark2=42.
        TBookmark *bookmark = Memo.Bookmarks()->Add();
        bookmark->SetBmIndex(2);
        bookmark->SetPosition(42);
    }

    QTemporaryDir Dir;
    TSyntaxMemo Memo, Other;
    TScriptedPrompts Prompts;
    // Declared after Prompts because it refers to it: members are destroyed in reverse order, so
    // the guard goes first and never outlives the object it was given.
    platform::TPromptsGuard PromptsGuard{Prompts};
};

TEST_F(MemoState, EachMemberAloneWritesOnlyItsKeys)
{
    Populate();
    // The keys are compared as a list, so their order counts as well as their names. A null
    // Section marks an option that has nothing of its own to write.
    const struct {
        TSaveStateOption Option;
        const char *Section;
        QStringList Keys;
    } rows[] = {
        {ssoCaretPos, "Editor", {"CaretPosX", "CaretPosY"}},
        {ssoSelection, "Editor", {"SelectMode", "SelStart", "SelLength"}},
        {ssoUserRanges, "USER_RANGES", {"0"}},
        {ssoWordWrap, "Editor", {"WordWrap"}},
        {ssoNonPrinted, "Editor", {"NonPrinted"}},
        {ssoDisableFolding, "Editor", {"DisableFolding"}},
        {ssoScrollPos, "Editor", {"TopLine", "ScrollPosY", "ScrollPosX"}},
        {ssoMarkers, "Markers", {"0"}},
        {ssoBookmarks, "Bookmarks", {"Bookmark0", "Bookmark1", "Bookmark2", "Bookmark3", "Bookmark4", "Bookmark5",
                                     "Bookmark6", "Bookmark7", "Bookmark8", "Bookmark9"}},
        {ssoAutoSave, nullptr, {}},
        {ssoAutoLoad, nullptr, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(int(row.Option));
        // Saving leaves sections it does not write in place, so without this removal the sections
        // of earlier rows would show up in ReadSections, and the rows without a section would find
        // a file.
        QFile::remove(File());
        Memo.SetSaveState(TSaveStateOptions(row.Option));
        Memo.SaveStateToFile(File());
        const TMemIniFile ini(File());
        // With only such an option set, saving must not create an empty file. The ini object was
        // already constructed on that name, so this also shows that opening a missing file for
        // reading does not create it.
        if (!row.Section) {
            EXPECT_FALSE(QFile::exists(File()));
            continue;
        }
        EXPECT_EQ(ini.ReadSections(), QStringList({row.Section}));
        EXPECT_EQ(ini.ReadSection(row.Section), row.Keys);
        // All ten bookmark keys are written, whether set or not; -1 stands for a number without a
        // bookmark.
        if (row.Option == ssoBookmarks) {
            EXPECT_EQ(ini.ReadString("Bookmarks", "Bookmark2", ""), "42");
            EXPECT_EQ(ini.ReadString("Bookmarks", "Bookmark3", ""), "-1");
        }
    }
    EXPECT_TRUE(Prompts.Messages().isEmpty());
}

// Sections outside the saved set survive, but the Editor section is written afresh: TopLine=9
// disappears because ssoScrollPos is not in the set, while the Markers line stays as it was.
TEST_F(MemoState, CaretAloneLeavesOtherSectionsAsTheyWere)
{
    WriteBytes(File(), "[Markers]\n0=1;2;3;4;5\n\n[Editor]\nTopLine=9\n");
    Memo.SetCaretPos(QPoint(5, 7));
    Memo.SetSaveState(TSaveStateOptions(ssoCaretPos));
    Memo.SaveStateToFile(File());
    const TMemIniFile ini(File());
    EXPECT_EQ(ini.ReadSectionValues("Markers"), QStringList({"0=1;2;3;4;5"}));
    EXPECT_EQ(ini.ReadSectionValues("Editor"), QStringList({"CaretPosX=5", "CaretPosY=7"}));
}

TEST_F(MemoState, TheShellsSetWritesTheWholeTableAndReadsBack)
{
    Populate();
    Memo.SetSaveState(ssoCaretPos | ssoSelection | ssoUserRanges | ssoWordWrap | ssoNonPrinted | ssoDisableFolding
                      | ssoScrollPos | ssoMarkers);
    Memo.SetCaretPos(QPoint(6, 9));
    Memo.SetSelection(30, 12);
    const QPoint caret = Memo.CaretPos(); // a selection puts the caret at its end
    Memo.SetTopLine(4);
    Memo.SetScrollPosX(3);
    Memo.NonPrinted()->SetVisible(true);
    Memo.SetDisableFolding(true);
    Memo.SaveStateToFile(File());

    const TMemIniFile ini(File());
    // Sections and values are compared in file order, so changing the order of writing breaks
    // these checks even if the same values are saved. The order of the flags in SetSaveState has
    // no influence on it.
    EXPECT_EQ(ini.ReadSections(), QStringList({"USER_RANGES", "Editor", "Markers"}));
    EXPECT_EQ(ini.ReadSectionValues("USER_RANGES"), QStringList({"0=10;250;7;\"Note\";16711680;0"}));
    // SelectMode=1 is the normal selection, with a start and a length; a column block is saved as
    // 2 with other keys. Without word wrap ScrollPosY repeats the top line.
    EXPECT_EQ(ini.ReadSectionValues("Editor"),
              QStringList({QStringLiteral("CaretPosX=%1").arg(caret.x()), QStringLiteral("CaretPosY=%1").arg(caret.y()),
                           "SelectMode=1", "SelStart=30", "SelLength=12", "WordWrap=0",
                           "NonPrinted=1", "TopLine=4", "ScrollPosY=4", "ScrollPosX=3", "DisableFolding=1"}));
    EXPECT_EQ(ini.ReadSectionValues("Markers"), QStringList({"0=0;3;4;12;300"}));

    // Loading is governed by the options of the editor that loads, so Other needs the same set
    // before it reads the file.
    Other.SetSaveState(Memo.SaveState());
    Other.LoadStateFromFile(File());
    EXPECT_EQ(Other.CaretPos(), caret);
    EXPECT_EQ(Other.SelectionMode(), msNormal);
    EXPECT_EQ(Other.SelStart(), 30);
    EXPECT_EQ(Other.SelLength(), 12);
    EXPECT_EQ(Other.TopLine(), 4);
    EXPECT_EQ(Other.ScrollPosX(), 3);
    EXPECT_TRUE(Other.NonPrinted()->Visible());
    EXPECT_TRUE(Other.DisableFolding());
    ASSERT_EQ(Other.UserRanges()->Count(), 1);
    EXPECT_EQ(Other.UserRanges()->Items(0)->AsString(), "10;250;7;\"Note\";16711680;0");
    ASSERT_EQ(Other.Markers().size(), 1u);
    EXPECT_EQ(vxstate::MarkerToText(*Other.Markers()[0]), "0;3;4;12;300");

    // Bookmarks are not in the shell's set; with them, the nine unset ones (-1) create none.
    Memo.SetSaveState(TSaveStateOptions(ssoBookmarks));
    Memo.SaveStateToFile(File("bookmarks.ini"));
    Other.SetSaveState(TSaveStateOptions(ssoBookmarks));
    Other.LoadStateFromFile(File("bookmarks.ini"));
    ASSERT_EQ(Other.Bookmarks()->Count(), 1);
    EXPECT_EQ(Other.Bookmarks()->Find(2)->Position(), 42);
    EXPECT_TRUE(Prompts.Messages().isEmpty());
}

// In column mode the four edges of the block take the place of SelStart and SelLength in the file.
TEST_F(MemoState, AColumnSelectionComesBackAsABlock)
{
    QRect block;
    // setCoords takes the right and bottom edges themselves, so 6 and 4 come back from right() and
    // bottom() without any width or height arithmetic.
    block.setCoords(2, 1, 6, 4);
    Memo.SetSelRect(block);
    ASSERT_EQ(Memo.SelectionMode(), msColumn);
    Memo.SetSaveState(TSaveStateOptions(ssoSelection));
    Memo.SaveStateToFile(File());
    const TMemIniFile ini(File());
    EXPECT_EQ(ini.ReadSectionValues("Editor"),
              QStringList({"SelectMode=2", "SelRect_Left=2", "SelRect_Top=1", "SelRect_Right=6", "SelRect_Bottom=4"}));

    // Other starts with a normal selection, so the checks below show that loading a block replaces
    // it: the mode changes and SelLength drops to 0.
    Other.SetSelection(5, 5);
    Other.SetSaveState(TSaveStateOptions(ssoSelection));
    Other.LoadStateFromFile(File());
    EXPECT_EQ(Other.SelectionMode(), msColumn);
    EXPECT_EQ(Other.SelRect(), block);
    EXPECT_EQ(Other.SelLength(), 0);
}

// The file holds two candidates for the first visible line, and the wrap mode decides: with
// WordWrap=0 TopLine=5 is used and ScrollPosY=12 is ignored, with WordWrap=1 the 12 wins. Word
// wrap is therefore part of the loaded set here.
TEST_F(MemoState, TheVerticalScrollPositionCountsOnlyWithWordWrap)
{
    Other.SetSaveState(ssoScrollPos | ssoWordWrap);
    WriteBytes(File(), "[Editor]\nWordWrap=0\nTopLine=5\nScrollPosY=12\nScrollPosX=2\n");
    Other.LoadStateFromFile(File());
    EXPECT_EQ(Other.TopLine(), 5);
    EXPECT_EQ(Other.ScrollPosX(), 2);
    WriteBytes(File(), "[Editor]\nWordWrap=1\nTopLine=5\nScrollPosY=12\nScrollPosX=2\n");
    Other.LoadStateFromFile(File());
    EXPECT_TRUE(Other.WordWrap());
    EXPECT_EQ(Other.TopLine(), 12);
}

TEST_F(MemoState, BookmarksAndMarkersReadOnlyWhatIsValid)
{
    Other.SetSaveState(ssoBookmarks | ssoMarkers);
    int offered = 0;
    // The handler counts each bookmark offered to it and turns down number 7 through the accept
    // flag; a refused bookmark must not remain in the collection.
    Other.SetOnSetBookmark(TMethod("h", std::function<TSetBookmarkEvent>([&](TCustomSyntaxMemo *, TBookmark *b, bool &accept) {
                                       ++offered;
                                       accept = b->BmIndex() != 7;
                                   })));
    // The text has 398 characters, so -1, 99999 and -5 are dropped before the handler is asked,
    // and only 15 and 20 reach it. Of the markers, entry 0 has too few fields, entry 2 has
    // position 9000 beyond the text, and entry 3 is not numeric.
    WriteBytes(File(), "[Bookmarks]\nBookmark0=-1\nBookmark1=15\nBookmark2=99999\nBookmark3=-5\nBookmark7=20\n"
                       "[Markers]\n0=1;2;3\n1=0;1;2;3;40\n2=0;0;0;500;9000\n3=a;b;c;d;e\n4=0;0;1;2;50\n");
    Other.LoadStateFromFile(File());
    ASSERT_EQ(Other.Bookmarks()->Count(), 1);
    EXPECT_EQ(Other.Bookmarks()->Find(1)->Position(), 15);
    EXPECT_TRUE(Other.Bookmarks()->Find(1)->Removable());
    EXPECT_EQ(offered, 2) << "offsets outside the text set nothing; OnSetBookmark refused number 7";
    // The accepted markers, entries 1 and 4, are stored one after the other, so their indexes no
    // longer match the key numbers in the file.
    ASSERT_EQ(Other.Markers().size(), 2u);
    EXPECT_EQ(vxstate::MarkerToText(*Other.Markers()[0]), "0;1;2;3;40");
    EXPECT_EQ(vxstate::MarkerToText(*Other.Markers()[1]), "0;0;1;2;50");
}

TEST_F(MemoState, StaleValuesAreLimitedOrIgnored)
{
    Other.SetSaveState(ssoCaretPos | ssoSelection | ssoUserRanges);
    Other.SetOptions(Other.Options() | soPersistentBlocks); // the caret step must not drop the selection
    Other.SetSelection(3, 4);
    WriteBytes(File(), "[Editor]\nCaretPosX=2\nCaretPosY=500\nSelectMode=7\nSelStart=99999\nSelLength=5\n"
                       "[USER_RANGES]\n0=10;99999;0;\"\";0;0\n1=99990;99999;4\n2=5;8\n");
    Other.LoadStateFromFile(File());
    EXPECT_EQ(Other.CaretPos(), QPoint(2, 19));
    EXPECT_EQ(Other.SelStart(), 3) << "an unknown selection mode is ignored with its keys";
    EXPECT_EQ(Other.SelLength(), 4);
    ASSERT_EQ(Other.UserRanges()->Count(), 2);
    EXPECT_EQ(Other.UserRanges()->Items(0)->EndPos(), Other.GetTextLength());
    EXPECT_EQ(Other.UserRanges()->Items(1)->StartPos(), 5);

    // With a known mode the start is limited to 398, the end of the text. No characters follow it,
    // so the requested length of 5 becomes 0.
    WriteBytes(File(), "[Editor]\nSelectMode=1\nSelStart=99999\nSelLength=5\n");
    Other.LoadStateFromFile(File());
    EXPECT_EQ(Other.SelStart(), Other.GetTextLength());
    EXPECT_EQ(Other.SelLength(), 0);
}

TEST_F(MemoState, UserRangeTextForms)
{
    // The collection has no editor behind it, so this test covers the parsing alone, with no text
    // length to limit the offsets.
    TUserRanges ranges(nullptr);
    // Fields may be separated by semicolons, spaces or tabs. A quoted style can contain a
    // semicolon, and a doubled quote inside it stands for one. A number that can't be read counts
    // as 0, and missing fields leave an empty style and tag 0.
    const struct {
        const char *Text;
        int Start, End;
        const char *Style;
        int Tag;
    } rows[] = {
        {"10;250;7;\"Note\";16711680;0", 10, 250, "Note", 0},
        {"1;2;0;\"Note; \"\"x\"\"\";255;9", 1, 2, "Note; \"x\"", 9},
        {"10;250", 10, 250, "", 0},
        {"10;abc;4", 10, 0, "", 0},
        {" 3 4\t0 \"S\" 5 6", 3, 4, "S", 6},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Text);
        TUserRange *range = ranges.Add();
        range->SetAsString(QString::fromUtf8(row.Text));
        EXPECT_EQ(range->StartPos(), row.Start);
        EXPECT_EQ(range->EndPos(), row.End);
        EXPECT_EQ(range->Style(), QString::fromUtf8(row.Style));
        EXPECT_EQ(range->Tag(), row.Tag);
    }
    // The ranges pile up in the collection, so index 1 is the second row. Writing it must double
    // the inner quotes again to give back the text it was read from.
    EXPECT_EQ(ranges.Items(1)->AsString(), "1;2;0;\"Note; \"\"x\"\"\";255;9");
}

TEST_F(MemoState, StateFilesLiveBesideDocumentsButNeverBesideStateFiles)
{
    // Only the last extension of the file name is replaced, so x.tar.gz becomes x.tar.esi. A dot
    // in a folder name does not count, and a leading dot starts a name rather than an extension,
    // so .htaccess gets .esi appended.
    const struct {
        const char *Document, *State;
    } names[] = {
        {"/a/x.php", "/a/x.esi"}, {"/a/x", "/a/x.esi"}, {"/a.b/x", "/a.b/x.esi"}, {"/a/.htaccess", "/a/.htaccess.esi"},
        {"/a/x.tar.gz", "/a/x.tar.esi"},
    };
    for (const auto &row : names)
        EXPECT_EQ(vxstate::StateFileName(row.Document), row.State) << row.Document;
    EXPECT_TRUE(vxstate::IsStateFileName("/a/X.ESI"));
    EXPECT_FALSE(vxstate::IsStateFileName("/a/x.esi.php"));

    // The automatic options only trigger the state file; what it contains still depends on the
    // other members, here the caret. SaveToFile writes x.esi beside the document, and LoadFromFile
    // in Other picks it up.
    Memo.SetSaveState(ssoAutoSave | ssoAutoLoad | ssoCaretPos);
    Memo.SetCaretPos(QPoint(4, 6));
    Memo.SaveToFile(File("x.php"));
    EXPECT_EQ(TMemIniFile(File("x.esi")).ReadString("Editor", "CaretPosY", ""), "6");
    Other.SetSaveState(Memo.SaveState());
    Other.LoadFromFile(File("x.php"));
    EXPECT_EQ(Other.CaretPos(), QPoint(4, 6));

    // Automatic saving is still on. The folder listing shows that no further file appeared, and
    // the byte comparison that the state was not written over the document.
    Memo.SaveToFile(File("y.ESI"));
    QStringList files = QDir(Dir.path()).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, QStringList({"x.esi", "x.php", "y.ESI"}));
    EXPECT_EQ(ReadBytes(File("y.ESI")), SampleText().toUtf8()) << "a state file saved as a document stays a document";
}

// No state file is the normal case for a document opened for the first time, so loading must
// neither reset anything nor show a message.
TEST_F(MemoState, AMissingFileChangesNothing)
{
    Memo.SetSaveState(TSaveStateOptions::fromInt(0x7FF));
    Memo.SetCaretPos(QPoint(1, 2));
    Memo.SetSelection(5, 6);
    const QPoint caret = Memo.CaretPos();
    Memo.LoadStateFromFile(File("none.ini"));
    EXPECT_EQ(Memo.CaretPos(), caret);
    EXPECT_EQ(Memo.SelStart(), 5);
    EXPECT_TRUE(Prompts.Messages().isEmpty());
}

TEST_F(MemoState, AFailedSaveIsReportedAndLeavesTheOldFile)
{
    Memo.SetSaveState(TSaveStateOptions(ssoCaretPos));
    // A name so long that no temporary file fits beside it fails for every user; a read-only
    // folder fails for all but the superuser.
    const QString longName = File(QString(250, u'n'));
    // The file itself can be created, because 250 characters fit the 255-byte name limit of common
    // file systems, but that leaves only five bytes for anything a temporary name adds.
    WriteBytes(longName, "[Editor]\nCaretPosX=9\n");
    const QString lockedDir = Dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(lockedDir));
    const QString locked = lockedDir + "/state.ini";
    WriteBytes(locked, "[Editor]\nCaretPosX=9\n");
    // Mode 0500 lets the owner read and enter the folder but not create files in it, so it has to
    // come after the file is written. It is restored to 0700 after the saves so that the temporary
    // folder can be removed; the checks in between don't end the test early.
    ASSERT_EQ(::chmod(QFile::encodeName(lockedDir).constData(), 0500), 0);

    Memo.SetCaretPos(QPoint(3, 3));
    EXPECT_NO_THROW(Memo.SaveStateToFile(longName));
    EXPECT_NO_THROW(Memo.SaveStateToFile(locked));
    ::chmod(QFile::encodeName(lockedDir).constData(), 0700);

    EXPECT_EQ(ReadBytes(longName), QByteArray("[Editor]\nCaretPosX=9\n"));
    // Folder permissions don't stop the superuser, for whom only the long name fails. The locked
    // file is then really rewritten, so its old content is checked for other users only.
    const int expectedReports = ::geteuid() == 0 ? 1 : 2;
    EXPECT_EQ(Prompts.Messages().size(), expectedReports) << Prompts.Messages().join('\n').toStdString();
    if (::geteuid() != 0) {
        EXPECT_EQ(ReadBytes(locked), QByteArray("[Editor]\nCaretPosX=9\n"));
    }
    // This has to be a fatal check, since front() on an empty container is undefined.
    ASSERT_FALSE(Prompts.Records().empty());
    EXPECT_EQ(Prompts.Records().front().Type, mtError);
}

// ---- LoadFromFile and SaveToFile ----------------------------------------------------------------

TEST_F(MemoState, LoadingResetsTheDocumentObjectsAlsoWhenItFails)
{
    WriteBytes(File("doc.txt"), "one\ntwo\n");
    // The missing file goes first: doc.txt leaves a text of eight characters, in which Populate's
    // offsets 250 and 300 would not exist, and the GetText check after the loop needs it to be the
    // last one loaded.
    for (const QString &name : {File("missing.txt"), File("doc.txt")}) {
        SCOPED_TRACE(name.toStdString());
        Populate();
        Memo.CollapsedRanges()->Add(std::make_unique<TCollapsedRange>(1, 20, 60, 3));
        // The undo entry, the modified flag and the caret get values other than their defaults, so
        // the zeros below prove a reset even when LoadFromFile throws.
        Memo.GetLines()->AddUndo(ukInsert, "x", QString(), 0, false);
        Memo.SetModified(true);
        Memo.SetCaretPos(QPoint(3, 2));
        if (name.endsWith("missing.txt"))
            EXPECT_THROW(Memo.LoadFromFile(name), EFileError);
        else
            EXPECT_NO_THROW(Memo.LoadFromFile(name));
        EXPECT_EQ(Memo.UserRanges()->Count(), 0);
        EXPECT_TRUE(Memo.Markers().empty());
        EXPECT_EQ(Memo.Bookmarks()->Count(), 0);
        EXPECT_EQ(Memo.CollapsedRanges()->Count(), 0);
        EXPECT_EQ(Memo.GetLines()->UndoCount(), 0);
        EXPECT_FALSE(Memo.GetModified());
        EXPECT_EQ(Memo.CaretPos(), QPoint(0, 0));
    }
    // The line breaks stay "\n" as in the file and are not turned into "\r\n".
    EXPECT_EQ(Memo.GetText(), "one\ntwo\n");
}

TEST_F(MemoState, SavingTrimsTrailingBlanksAndFiresOnChange)
{
    int changes = 0;
    Memo.SetOnChange(TMethod("c", std::function<TMemoNotifyEvent>([&](TCustomSyntaxMemo *) { ++changes; })));
    // Trimming changes the text in the editor as well as the file, so Saved is compared with both.
    // Saving empties the undo list unless soUndoAfterSave is set.
    const struct {
        TSyntaxMemoOptions Extra;
        const char *Saved;
        bool UndoKept;
    } rows[] = {
        {TSyntaxMemoOptions(), "a\r\nb\r\nc", false},
        {TSyntaxMemoOptions(soUndoAfterSave), "a\r\nb\r\nc", true},
        {TSyntaxMemoOptions(soKeepTrailingBlanks), "a  \r\nb\t\r\nc", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(int(row.Extra.toInt()));
        Memo.SetText(QStringLiteral("a  \r\nb\t\r\nc"));
        Memo.SetModified(true);
        // Each row starts again from the default options, so the extra option of one row does not
        // carry over to the next.
        Memo.SetOptions(TSyntaxMemoOptions::fromInt(DefaultMemoOptions) | row.Extra);
        // Setting the text and the flag may fire OnChange too; resetting the counter here leaves
        // only the calls made by the save.
        changes = 0;
        Memo.SaveToFile(File("t.txt"));
        EXPECT_EQ(ReadBytes(File("t.txt")), QByteArray(row.Saved));
        EXPECT_EQ(Memo.GetText(), QString::fromLatin1(row.Saved));
        EXPECT_FALSE(Memo.GetModified());
        EXPECT_EQ(Memo.GetLines()->UndoCount() > 0, row.UndoKept);
        EXPECT_GE(changes, 1);
    }
    // This looks at the count of the last row, so the soKeepTrailingBlanks row, where there is
    // nothing to trim, has to stay last.
    EXPECT_EQ(changes, 1) << "with nothing trimmed, OnChange fires once, at the end";
    EXPECT_FALSE(QFile::exists(File("t.esi"))) << "no state file without ssoAutoSave";
}

// ---- The in-memory storage ----------------------------------------------------------------------

TEST_F(MemoState, AStorageCarriesTheStateFromOneEditorToAnother)
{
    // The first pass uses word wrap with a normal selection, the second no word wrap with a column
    // block and a sideways scroll.
    for (const bool column : {false, true}) {
        SCOPED_TRACE(column);
        Memo.SetText(SampleText());
        Other.SetText(SampleText());
        Populate();
        Memo.CollapsedRanges()->Add(std::make_unique<TCollapsedRange>(1, 20, 60, 3));
        Memo.SetCaretPos(QPoint(3, 5));
        // Without word wrap the view also scrolls sideways.
        Memo.SetWordWrap(!column);
        Memo.SetTopLine(6);
        Memo.SetDisableFolding(true);
        Memo.SetReplaceMode(true);
        if (column) {
            QRect block;
            block.setCoords(1, 2, 5, 7);
            Memo.SetSelRect(block);
        } else {
            Memo.SetSelection(40, 9);
        }
        Memo.SetModified(true);
        if (column)
            Memo.SetScrollPosX(2);
        const QPoint caret = Memo.CaretPos(); // where the selection left it
        const int scrollX = Memo.ScrollPosX();
        // Makes sure the scroll position was really taken. Had the view refused it, both editors
        // would stand at 0 and the comparison below would prove nothing.
        ASSERT_EQ(scrollX, column ? 2 : 0);

        TvxMemoStateStorage storage;
        // The memo is handed over as a plain QObject, so the storage has to find out at run time
        // whether it is an editor; the next test shows that another QObject is refused.
        storage.Assign(static_cast<QObject *>(&Memo));
        storage.AssignTo(&Other);
        EXPECT_EQ(Other.CaretPos(), caret);
        EXPECT_EQ(Other.WordWrap(), !column);
        EXPECT_EQ(Other.TopLine(), 6);
        EXPECT_EQ(Other.ScrollPosX(), scrollX);
        EXPECT_TRUE(Other.DisableFolding());
        EXPECT_TRUE(Other.ReplaceMode());
        EXPECT_EQ(Other.SelectionMode(), Memo.SelectionMode());
        if (column)
            EXPECT_EQ(Other.SelRect(), Memo.SelRect());
        else
            EXPECT_EQ(QPoint(Other.SelStart(), Other.SelLength()), QPoint(40, 9));
        ASSERT_EQ(Other.CollapsedRanges()->Count(), 1);
        EXPECT_EQ(Other.CollapsedRanges()->Items(0)->EndPos, 60);
        ASSERT_EQ(Other.UserRanges()->Count(), 1);
        EXPECT_EQ(Other.UserRanges()->Items(0)->EndPos(), 250);
        ASSERT_EQ(Other.Bookmarks()->Count(), 1);
        EXPECT_EQ(Other.Bookmarks()->Find(2)->Position(), 42);
        ASSERT_EQ(Other.Markers().size(), 1u);
        // The markers must be copies: each editor owns its own through unique_ptr, and a shared
        // one would be destroyed twice.
        EXPECT_NE(Other.Markers()[0].get(), Memo.Markers()[0].get());
        EXPECT_EQ(Other.Markers()[0]->Position, 300);
        EXPECT_TRUE(Other.GetModified());

        // Populate adds to what is there, so without clearing both editors the second pass would
        // find two ranges, markers and bookmarks where it expects one.
        Memo.UserRanges()->Clear();
        Memo.Markers().clear();
        Memo.Bookmarks()->Clear();
        Memo.CollapsedRanges()->Clear();
        Memo.SetWordWrap(false);
        Memo.SetDisableFolding(false);
        Memo.SetReplaceMode(false);
        Memo.SetSelection(0, 0);
        Other.UserRanges()->Clear();
        Other.Markers().clear();
        Other.Bookmarks()->Clear();
        Other.CollapsedRanges()->Clear();
    }
}

// What is kept is the target's own value: copying one storage to another carries the caret and the
// user ranges, but DisableFolding stays false and the marker list empty in second, although first
// was taken from an editor that had both.
TEST_F(MemoState, StorageToStorageKeepsTheFoldingSwitchAndTheMarkers)
{
    Populate();
    Memo.SetDisableFolding(true);
    Memo.SetCaretPos(QPoint(2, 2));
    TvxMemoStateStorage first, second;
    first.Assign(static_cast<QObject *>(&Memo));
    second.Assign(&first);
    EXPECT_EQ(second.CaretPos(), QPoint(2, 2));
    EXPECT_EQ(second.UserRanges()->Count(), 1);
    EXPECT_FALSE(second.DisableFolding());
    EXPECT_TRUE(second.Markers().empty());

    // A string list is neither an editor nor a storage, so it is refused as a source and as a
    // target, with an exception rather than a silent no-op.
    TStringList unrelated;
    EXPECT_THROW(second.Assign(&unrelated), EConvertError);
    EXPECT_THROW(second.AssignTo(&unrelated), EConvertError);
    QObject plain;
    EXPECT_THROW(second.Assign(&plain), EConvertError);
    // The catch is there to look at the message. It would pass unnoticed if nothing were thrown,
    // which the EXPECT_THROW on the same call above already rules out.
    try {
        second.Assign(&unrelated);
    } catch (const EConvertError &e) {
        EXPECT_TRUE(e.Message().startsWith("Cannot assign")) << e.what();
    }
}

} // namespace
