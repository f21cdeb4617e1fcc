// The document editor's own behaviour as a user meets it: brackets and quotes closing themselves,
// Tab over a selection, word characters, bookmarks and sync-range marks in the gutter, links.
#include "ShellTestSupport.h"

#include "FrameGutterMarks.h"

#include "vxBookmarks.h"
#include "vxExtHighlight.h"
#include "vxGutter.h"
#include "vxSyncEdit.h"

#include <algorithm>
#include <vector>

using namespace shelltest;

namespace {

// A running program with its active document emptied and ready for typing. Frame and Memo are null
// until StartWith has been called, and the other helpers use Memo without a check.
struct FrameShell : Shell {
    TEditorFrame *Frame = nullptr;
    TCustomSyntaxMemo *Memo = nullptr;

    void StartWith(const QByteArray &Settings = {})
    {
        // The settings file must be in place before Start, because the options are read at
        // start-up. Empty settings write no file and leave the program with its defaults.
        if (!Settings.isEmpty())
            WriteBytes(ProfileFile(QStringLiteral("Pendrel.ini")), Settings);
        Start();
        Frame = Active();
        Memo = Frame->EditorMaster;
        Memo->SetText(QString());
        Memo->setFocus();
        QApplication::processEvents();
    }
    // Runs before the base class takes the program down, so the frame can still be reached.
    // Clearing the modified mark leaves no unsaved document to ask about, and the null check
    // covers a shell that was never started.
    ~FrameShell()
    {
        if (Frame)
            Frame->SetModified(false);
    }
    // The caret's place shown as "|" in the text.
    QString WithCaret() const
    {
        // Works on a copy, so the editor itself never contains the bar: text "{}" with the caret
        // at 1 gives "{|}".
        QString text = Memo->GetText();
        text.insert(Memo->GetCaretOffset(), u'|');
        return text;
    }
    // Lays out the gutter objects of Line as they are painted.
    void Objects(int Line, TGutterObjectList &List)
    {
        // Collecting only gathers the objects. Their Bounds() come from the layout step, which
        // needs the pixel height at which the line starts.
        Memo->CollectGutterObjects(Line, List);
        Memo->LayoutGutterObjects(Line, Memo->CaretPosToPixel(QPoint(0, Line)).y(), List);
    }
    // Clicks the gutter picture Image on Line; false when the line shows no such picture.
    bool ClickMark(int Line, int Image)
    {
        // The rectangle is copied out and the list is gone before the click, because the click may
        // change the very objects that the list refers to.
        QRect bounds;
        {
            TGutterObjectList list;
            Objects(Line, list);
            for (int i = 0; i < list.Count(); ++i)
                if (list.Items(i) && list.Items(i)->ImageIndex() == Image)
                    bounds = list.Items(i)->Bounds();
        }
        // Covers a line without the picture as well as a picture that was given no room.
        if (bounds.isEmpty())
            return false;
        QTest::mouseClick(Memo->viewport(), Qt::LeftButton, Qt::NoModifier, bounds.center());
        QApplication::processEvents();
        return true;
    }
};

} // namespace

// Each case gives the typed keys and the text with the caret expected afterwards. In "{x" the
// brace has already closed itself when x arrives, so x lands between the two: "{x|}".
TEST(FrameBehaviour, BracketsAndQuotesCloseAsTheOptionsSay)
{
    struct Case {
        const char *Name;
        QByteArray Settings;
        QString Typed;
        QString Expected; // "|" is the caret
    };
    // The first setting switches off the round parenthesis alone, the second one all closing,
    // quotes included.
    const QByteArray parenOff = "[runoptions]\ncbbrackets2.Checked=False\n";
    const QByteArray allOff = "[runoptions]\ncbBrackets.Checked=False\n";
    const Case cases[] = {
        {"brace", {}, QStringLiteral("{"), QStringLiteral("{|}")},
        {"parenthesis unchecked", parenOff, QStringLiteral("("), QStringLiteral("(|")},
        {"square bracket", {}, QStringLiteral("a["), QStringLiteral("a[|]")},
        {"single quote", {}, QStringLiteral("'"), QStringLiteral("'|'")},
        {"double quote", {}, QStringLiteral("\""), QStringLiteral("\"|\"")},
        {"typing on inside the pair", {}, QStringLiteral("{x"), QStringLiteral("{x|}")},
        {"closing switched off", allOff, QStringLiteral("{'"), QStringLiteral("{'|")},
    };
    // The options are read at start-up: one run of the program per set of settings, and every case
    // of that set typed into an emptied editor.
    std::vector<QByteArray> settings;
    // Collects the distinct settings in order of first use: the seven cases need three, so the
    // program starts three times.
    for (const Case &c : cases)
        if (std::find(settings.begin(), settings.end(), c.Settings) == settings.end())
            settings.push_back(c.Settings);
    for (const QByteArray &ini : settings) {
        FrameShell shell;
        shell.StartWith(ini);
        for (const Case &c : cases) {
            // Cases with other settings are left to the run that was started with them.
            if (c.Settings != ini)
                continue;
            SCOPED_TRACE(c.Name);
            // Text and caret are reset so that nothing typed by the previous case is left over.
            shell.Memo->SetText(QString());
            shell.Memo->SetCaretOffset(0);
            QTest::keyClicks(shell.Memo, c.Typed);
            QApplication::processEvents();
            EXPECT_EQ(shell.WithCaret(), c.Expected);
        }
    }
}

TEST(FrameBehaviour, TabIndentsASelectionAndOtherwiseInsertsAsTheTabModeSays)
{
    FrameShell shell;
    shell.StartWith();
    shell.Memo->SetText(QStringLiteral("one\ntwo\nthree"));
    shell.Memo->SetSelection(0, 7); // "one\ntwo"
    QTest::keyClick(shell.Memo, Qt::Key_Tab);
    const QStringList lines = shell.Memo->GetText().split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    // The kind and width of the indent are left open. Only the presence of white space in front of
    // the unchanged word is required.
    EXPECT_NE(lines[0], QStringLiteral("one"));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("one")) && lines[0].trimmed() == QStringLiteral("one"));
    // Both words have three letters, so cutting three characters off the end leaves just the
    // indent.
    EXPECT_EQ(lines[0].chopped(3), lines[1].chopped(3)); // both lines indented alike
    // The selection ends at offset 7, the end of "two", so the third line must stay as it was.
    EXPECT_EQ(lines[2], QStringLiteral("three"));

    // Without a selection, Tab inserts at the caret. Each mode is checked both ways: the expected
    // character must come first and the other one must not.
    for (TTabMode mode : {tmTabChar, tmSpaces}) {
        SCOPED_TRACE(int(mode));
        shell.Memo->SetText(QStringLiteral("x"));
        shell.Memo->SetTabMode(mode);
        shell.Memo->SetCaretOffset(0);
        QTest::keyClick(shell.Memo, Qt::Key_Tab);
        const QString text = shell.Memo->GetText();
        EXPECT_TRUE(text.endsWith(u'x'));
        EXPECT_EQ(text.startsWith(u'\t'), mode == tmTabChar) << text.toStdString();
        EXPECT_EQ(text.startsWith(u' '), mode == tmSpaces) << text.toStdString();
    }
}

TEST(FrameBehaviour, DoubleClickTakesTheDollarWithTheVariable)
{
    FrameShell shell;
    shell.StartWith();
    shell.Memo->SetText(QStringLiteral("echo $a; #b"));
    // The words start at 9 and 5. The click goes one character further, onto b and a, so the
    // selection has to reach back to take in the sign.
    for (const auto &[offset, word] : {std::pair{9, QStringLiteral("#b")}, std::pair{5, QStringLiteral("$a")}}) {
        // On the word's second character; a second double click soon after the first would be
        // a triple click.
        QTest::qWait(QApplication::doubleClickInterval() * 2);
        // The small shift moves the point from the caret position into the character itself.
        const QPoint at = shell.Memo->CaretPosToPixel(shell.Memo->PosToCaret(offset + 1));
        QTest::mouseDClick(shell.Memo->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(1, 3));
        EXPECT_EQ(shell.Memo->GetText().mid(shell.Memo->SelStart(), shell.Memo->SelLength()), word);
    }
}

// Follows the marks from keyboard and mouse to the gutter: a bookmark set by a key, then a sync
// range created from a selection by clicking its mark and removed again by clicking the other.
TEST(FrameBehaviour, BookmarksAndSyncRangesShowTheirMarks)
{
    FrameShell shell;
    shell.StartWith();
    shell.Memo->SetText(QStringLiteral("$a = 1;\n$a++;\necho $a;\nend"));
    shell.Memo->SetCaretOffset(9);
    QTest::keyClick(shell.Memo, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    TBookmark *bookmark = shell.Memo->FindBookmark(3);
    ASSERT_NE(bookmark, nullptr);
    EXPECT_EQ(bookmark->ImageIndex(), 16);
    EXPECT_EQ(bookmark->Hint(), QStringLiteral("Bookmark 3"));
    // The index alone proves little: the gutter's image list must really have a picture there.
    EXPECT_FALSE(shell.Memo->Gutter()->Images()->Image(16).isNull());

    // Mark 58 stands on the selection's last line only.
    shell.Memo->SetSelection(0, 22); // to the middle of line 2
    for (int line = 0; line < 4; ++line) {
        TGutterObjectList list;
        shell.Objects(line, list);
        bool create = false;
        for (int i = 0; i < list.Count(); ++i)
            if (list.Items(i) && list.Items(i)->ImageIndex() == gutterimages::CreateSyncRange) {
                create = true;
                EXPECT_EQ(list.Items(i)->Hint(), QStringLiteral("Create sync range"));
            }
        EXPECT_EQ(create, line == 2) << line;
    }
    ASSERT_TRUE(shell.ClickMark(2, gutterimages::CreateSyncRange));
    ASSERT_EQ(shell.Memo->SyncEditing()->Count(), 1);
    // The line is taken from the range itself, not assumed to be the selection's last line.
    const int endLine = shell.Memo->PosToCaret(shell.Memo->SyncEditing()->Ranges(0)->EndPos).y();
    // The create mark belongs to a selection, the remove mark to the range, so the latter has to
    // show with nothing selected.
    shell.Memo->SetSelection(shell.Memo->GetCaretOffset(), 0);
    {
        TGutterObjectList list;
        shell.Objects(endLine, list);
        bool remove = false;
        for (int i = 0; i < list.Count(); ++i)
            if (list.Items(i) && list.Items(i)->ImageIndex() == gutterimages::RemoveSyncRange)
                remove = list.Items(i)->Hint() == QStringLiteral("Remove sync range");
        EXPECT_TRUE(remove);
    }
    ASSERT_TRUE(shell.ClickMark(endLine, gutterimages::RemoveSyncRange));
    EXPECT_EQ(shell.Memo->SyncEditing()->Count(), 0);

    // The error-line mark waits hidden as gutter object 1.
    TGutterObject *error = shell.Memo->Gutter()->Objects()->Items(ErrorLineObject);
    // A line of -1 places the object on no line, while its picture, band and colours are already
    // set for when it is needed.
    EXPECT_EQ(error->Line(), -1);
    EXPECT_EQ(error->ImageIndex(), gutterimages::ErrorLine);
    EXPECT_EQ(error->Band(), 1);
    EXPECT_EQ(error->ForeColor(), clWhite);
    EXPECT_EQ(error->BgColor(), clRed);
}

TEST(FrameBehaviour, CtrlClickOpensOnlyWebAndMailAddresses)
{
    struct Case {
        const char *Name;
        QString Text;
        int ClickAt;
        QString Opened; // empty: nothing
    };
    const Case cases[] = {
        {"www", QStringLiteral("see www.example.org/a?b=c now"), 8, QStringLiteral("http://www.example.org/a?b=c")},
        {"mailto", QStringLiteral("mail mailto:a@b.org"), 10, QStringLiteral("mailto:a@b.org")},
        {"bare mail", QStringLiteral("x a@b.org"), 4, QStringLiteral("mailto:a@b.org")},
        {"plain word", QStringLiteral("nothing here"), 3, QString()},
    };
    // One run of the program for every case: each click is judged by what it adds to the opened list.
    FrameShell shell;
    shell.StartWith();
    shell.Main->SetHyperlinkHlt(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The list of opened addresses grows over the cases, so only the difference counts.
        const size_t before = shell.Opener.Opened().size();
        shell.Memo->SetText(c.Text);
        // The links have to be found in the new text before the click, as the click is judged by
        // them.
        shell.Frame->HyperlinkHighlighter1->Rescan(false);
        const QPoint at = shell.Memo->CaretPosToPixel(shell.Memo->PosToCaret(c.ClickAt)) + QPoint(2, 3);
        QTest::mouseClick(shell.Memo->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
        QApplication::processEvents();
        if (c.Opened.isEmpty()) {
            EXPECT_EQ(shell.Opener.Opened().size(), before);
        } else {
            // An assertion, because back() on an empty list would be undefined.
            ASSERT_EQ(shell.Opener.Opened().size(), before + 1);
            EXPECT_EQ(shell.Opener.Opened().back().toString(), c.Opened);
        }
    }

    // A rule whose command is no web or mail address opens nothing.
    const size_t before = shell.Opener.Opened().size();
    // Added only now, so the cases above ran with the rules the program brings along.
    THyperlinkRuleCollection *rules = shell.Frame->HyperlinkHighlighter1->Rules();
    rules->AddRule(QStringLiteral("program"), QStringLiteral("run:\\w+"), QStringLiteral("xterm -e \\0"));
    rules->AddRule(QStringLiteral("file"), QStringLiteral("doc:\\w+"), QStringLiteral("file:///etc/\\0"));
    shell.Memo->SetText(QStringLiteral("run:this doc:that"));
    shell.Frame->HyperlinkHighlighter1->Rescan(false);
    // Offset 2 lies in run:this and 11 in doc:that, which starts at 9.
    for (int offset : {2, 11}) {
        const QPoint at = shell.Memo->CaretPosToPixel(shell.Memo->PosToCaret(offset)) + QPoint(2, 3);
        QTest::mouseClick(shell.Memo->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    }
    // Shows that both texts were recognised as links. Without this check, a rule that never
    // matched would also leave the opened list unchanged.
    EXPECT_EQ(shell.Frame->HyperlinkHighlighter1->Found().GetCount(), 2);
    EXPECT_EQ(shell.Opener.Opened().size(), before);
}
