// Commands on the active editor, driven as a user meets them in the real main window: the status
// bar, the encoding, line-break and character-set menus, the text conversions, files dropped on
// the window, link highlighting, macros, bookmarks, the context menu, incremental search and
// the lexer menus.
#include "ShellTestSupport.h"

#include "EditorContextMenu.h"
#include "MainImages.h"
#include "StatusBarUpdates.h"

#include "vxAutoReplace.h"
#include "vxExtHighlight.h"
#include "vxMemoStrings.h"
#include "vxSyntDlg.h"
#include "vxSyntLexFm.h"
#include "vxSyntAnalLibrary.h"

#include "CodePage.h"
#include "ImageList.h"
#include "StringList.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>

using namespace shelltest;

namespace {

// The shell with one document opened from a file of these bytes.
struct Document : Shell {
    // The frame of the document opened last, null until then. Memo, Key and Save use it unchecked,
    // so they need an Open first or a frame assigned by the test.
    TEditorFrame *Frame = nullptr;
    QString File;

    void Open(const QByteArray &Bytes, const QString &Name = QStringLiteral("doc.php"))
    {
        File = WorkFile(Name);
        WriteBytes(File, Bytes);
        Frame = Main->OpenFile(File);
        // A failed assertion leaves only Open, not the test that called it.
        ASSERT_NE(Frame, nullptr);
        Settle();
    }
    // Lets the coalesced updates of the window run.
    void Settle()
    {
        // Two rounds are needed: the first delivers what is already waiting, updateActions then
        // brings the items up to date, and the second runs whatever that has posted.
        QApplication::processEvents();
        Main->updateActions();
        QApplication::processEvents();
    }
    TCustomSyntaxMemo *Memo() const { return Frame->EditorMaster; }
    // The panels as the tests read them: 0 caret, 1 modified mark, 2 typing mode, 3 line breaks or
    // macro notice, 4 encoding.
    QString Panel(int Index) const { return Main->SBPanels[Index]->text(); }
    void Key(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        Memo()->setFocus();
        QTest::keyClick(Memo(), Qt::Key(Key), Modifiers);
        // Settling here lets a test read the panels straight after the key.
        Settle();
    }
    // Compares the exact caption and looks only at the menu's own entries, not into its submenus.
    // Gives null when none matches, which Choose reports as a failure.
    QAction *MenuItem(const char *Menu, const QString &Caption) const
    {
        for (QAction *action : Main->findChild<QMenu *>(QLatin1String(Menu))->actions())
            if (action->text() == Caption)
                return action;
        return nullptr;
    }
    void Choose(QAction *Action)
    {
        ASSERT_NE(Action, nullptr);
        // The enabled state may be out of date until this call. It is asserted afterwards because
        // trigger() does nothing on a disabled action, and the test would then fail later with a
        // less telling message.
        Main->updateActions();
        ASSERT_TRUE(Action->isEnabled()) << Action->text().toStdString();
        Action->trigger();
        Settle();
    }
    void Save()
    {
        Main->SaveDocument(Frame, false);
        Settle();
    }
};

// Builds the expected file by hand, so that it does not depend on the program's own encoder. The
// mark is FE FF for big-endian and FF FE for little-endian; after it "a", 0x0061, becomes 00 61 or
// 61 00. Each QChar is one 16-bit unit, so a character beyond that range would go out as its two
// surrogates.
QByteArray Utf16(const QString &Text, bool BigEndian)
{
    QByteArray bytes = BigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (const QChar c : Text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes.append(BigEndian ? hi : lo);
        bytes.append(BigEndian ? lo : hi);
    }
    return bytes;
}

// Brings an icon to a fixed size and pixel format, because images that differ in either compare as
// unequal whatever they show.
QImage Picture(const QIcon &Icon)
{
    return Icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Plays a whole drop: the enter event first, then the drop at the middle of the widget. The data
// may live on the stack because sendEvent returns only after the handlers have run; the final
// processEvents lets through work they have posted.
void Drop(QWidget *Target, const QList<QUrl> &Urls)
{
    QMimeData data;
    data.setUrls(Urls);
    const QPoint at(Target->width() / 2, Target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &drop);
    QApplication::processEvents();
}

} // namespace

// ---- Status bar ---------------------------------------------------------------------------------

TEST(StatusBar, ShowsLineBreaksAndEncodingOfTheFile)
{
    // Breaks and Encoding are the texts expected in panels 3 and 4; BreakItem and EncodingItem are
    // the one action of each group that should be checked.
    struct Case {
        const char *Name;
        QByteArray Bytes;
        const char *Breaks;
        const char *BreakItem;
        const char *Encoding;
        const char *EncodingItem;
    };
    // In the ANSI rows the byte E9 is followed by a line break, which is not valid UTF-8, whereas
    // the plain ASCII row without a mark is expected to show UTF-8. The literal with the mark is
    // split in two because the "a" after \xBF would otherwise be read as another hexadecimal
    // digit.
    const Case cases[] = {
        {"LF", "caf\xE9\nb\n", "UNIX", "Unix1", "ANSI", "ANSI1"},
        {"CR", "caf\xE9\rb\r", "MAC", "Macintosh1", "ANSI", "ANSI1"},
        // CR LF is what a document without a style of its own is written with.
        {"CRLF", "caf\xE9\r\nb\r\n", "Default", "Default1", "ANSI", "ANSI1"},
        {"UTF-8", "a\nb\n", "UNIX", "Unix1", "UTF-8", "UTF1"},
        {"UTF-8 BOM", "\xEF\xBB\xBF" "a\rb\r", "MAC", "Macintosh1", "UTF-8", "UTF1"},
        {"UTF-16 BE", Utf16(QStringLiteral("a\nb\n"), true), "UNIX", "Unix1", "Swap Unicode", "SwappedUnicode1"},
        {"UTF-16 LE", Utf16(QStringLiteral("a\nb\n"), false), "UNIX", "Unix1", "Unicode", "Unicode2"},
    };
    Document doc;
    doc.Start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row gets a file of its own, named after it without the blanks: "UTF-8 BOM" opens
        // UTF-8BOM.txt.
        doc.Open(c.Bytes, QString::fromLatin1(c.Name).remove(QLatin1Char(' ')) + QStringLiteral(".txt"));
        EXPECT_EQ(doc.Panel(3), QLatin1String(c.Breaks));
        EXPECT_EQ(doc.Panel(4), QLatin1String(c.Encoding));
        // Goes through the whole group, so a mark left over from the previous row's document fails
        // the test as well.
        for (const char *item : {"Windows1", "Unix1", "Macintosh1", "Default1"})
            EXPECT_EQ(doc.Main->Action(QLatin1String(item))->isChecked(), qstrcmp(item, c.BreakItem) == 0) << item;
        for (const char *item : {"ANSI1", "Unicode2", "SwappedUnicode1", "UTF1"})
            EXPECT_EQ(doc.Main->Action(QLatin1String(item))->isChecked(), qstrcmp(item, c.EncodingItem) == 0) << item;
    }
}

TEST(StatusBar, FollowsTheCaretTypingAndTheTypingMode)
{
    Document doc;
    doc.Start();
    doc.Open("<?php\necho 1;\n");
    // The position counts columns from 0 while the line counts from 1.
    EXPECT_EQ(doc.Panel(0), QStringLiteral("Pos 0: Ln 1"));
    EXPECT_EQ(doc.Panel(1), QString());
    EXPECT_EQ(doc.Panel(2), QStringLiteral("Insert"));

    doc.Key(Qt::Key_Down);
    doc.Key(Qt::Key_End);
    // "echo 1;" has seven characters, so End stands at position 7 and the typed letter moves it to
    // 8.
    EXPECT_EQ(doc.Panel(0), QStringLiteral("Pos 7: Ln 2"));
    doc.Type(doc.Frame, QStringLiteral("x"));
    doc.Settle();
    EXPECT_EQ(doc.Panel(0), QStringLiteral("Pos 8: Ln 2"));
    EXPECT_EQ(doc.Panel(1), QStringLiteral("Modified"));

    doc.Key(Qt::Key_Insert);
    EXPECT_EQ(doc.Panel(2), QStringLiteral("Overwrite"));
    doc.Key(Qt::Key_Insert);
    EXPECT_EQ(doc.Panel(2), QStringLiteral("Insert"));
}

TEST(StatusBar, CaretMovesWithinOneTurnRefreshTheBarOnce)
{
    Document doc;
    doc.Start();
    doc.Open("one\ntwo\nthree\nfour\n");
    auto *updates = doc.Main->findChild<TStatusBarUpdates *>();
    ASSERT_NE(updates, nullptr);
    // Opening the document has caused refreshes already, so only the difference counts.
    const int before = updates->Refreshes();
    // The four moves happen without a return to the event loop, so their requests are still
    // waiting when the loop ends. The single refresh then shows the last position, column 1 of the
    // line with index 3, as "Pos 1: Ln 4".
    for (int line = 0; line < 4; ++line)
        doc.Memo()->SetCaretPos(QPoint(1, line));
    QApplication::processEvents();
    EXPECT_EQ(updates->Refreshes(), before + 1);
    EXPECT_EQ(doc.Panel(0), QStringLiteral("Pos 1: Ln 4"));
}

TEST(StatusBar, MacroRecordingShowsInTheLineBreakPanel)
{
    Document doc;
    doc.Start();
    doc.Open("a\nb\n");
    doc.Memo()->setFocus();
    doc.Choose(doc.Main->Action(QStringLiteral("vxMacroRecord1")));
    EXPECT_EQ(doc.Panel(3), QStringLiteral("Recording"));
    // Moving on while recording keeps the notice.
    doc.Key(Qt::Key_Down);
    EXPECT_EQ(doc.Panel(3), QStringLiteral("Recording"));
    doc.Choose(doc.Main->Action(QStringLiteral("vxMacroStop1")));
    // Stopping gives the panel back to the line-break style, which is UNIX for a file with LF.
    EXPECT_EQ(doc.Panel(3), QStringLiteral("UNIX"));
}

TEST(StatusBar, IncrementalSearchShowsItsTextOverThePanels)
{
    Document doc;
    doc.Start();
    doc.Open("foo bar foo\n");
    // Starts the incremental search; the letters typed next go into the search text and not into
    // the document.
    doc.Key(Qt::Key_E, Qt::ControlModifier);
    doc.Type(doc.Frame, QStringLiteral("fo"));
    EXPECT_EQ(doc.Main->SB->currentMessage(), QStringLiteral("Search for: fo"));
    EXPECT_TRUE(doc.Main->SBPanels[0]->isHidden());

    doc.Key(Qt::Key_Escape);
    EXPECT_EQ(doc.Main->SB->currentMessage(), QString());
    EXPECT_FALSE(doc.Main->SBPanels[0]->isHidden());
    // "fo" matched at the start of the text, and Escape leaves the caret at the end of that match.
    EXPECT_EQ(doc.Panel(0), QStringLiteral("Pos 2: Ln 1"));
}

TEST(StatusBar, IncrementalSearchTakesDirectionAndCaseFromTheFindDialog)
{
    struct Case {
        const char *Name;
        TSearchOptions Flags;
        const char *Typed;
        int Caret; // after typing, from offset 4
    };
    // The two words "foo" begin at offsets 0 and 8. Forwards from 4 the second one matches and the
    // caret goes to its end, 11; backwards the first one matches and the caret goes to its start,
    // 0. With case respected "FOO" matches nothing, so the caret stays at 4.
    const Case cases[] = {
        {"forwards", {}, "foo", 11},
        {"backwards", TSearchOptions(ftBackward), "foo", 0},
        {"case ignored", {}, "FOO", 11},
        {"case sensitive", TSearchOptions(ftCaseSensitive), "FOO", 4},
    };
    // One run of the program; every search starts over at offset 4 after the last one was ended.
    Document doc;
    doc.Start();
    doc.Open("foo bar foo\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        doc.Main->SyntFindDialog1->SetFlags(c.Flags);
        // The previous row left the caret at its own match, so every row puts it back.
        doc.Memo()->SetCaretOffset(4);
        doc.Key(Qt::Key_E, Qt::ControlModifier);
        doc.Type(doc.Frame, QLatin1String(c.Typed));
        EXPECT_EQ(doc.Memo()->GetCaretOffset(), c.Caret);
        // This holds for the row without a match too: only Escape ends the search.
        EXPECT_TRUE(doc.Memo()->IncSearchActive());
        doc.Key(Qt::Key_Escape);
        EXPECT_FALSE(doc.Memo()->IncSearchActive());
    }
}

// ---- Line breaks and encodings ----------------------------------------------------------------

TEST(FileFormat, ANewLineBreakStyleMarksTheDocumentAndIsWrittenAtTheNextSave)
{
    Document doc;
    doc.Start();
    doc.Open("a\nb\n");
    doc.Choose(doc.Main->Action(QStringLiteral("Windows1")));
    EXPECT_TRUE(doc.Frame->GetModified());
    EXPECT_EQ(doc.Panel(3), QStringLiteral("WIN"));
    EXPECT_TRUE(doc.Main->Action(QStringLiteral("Windows1"))->isChecked());
    EXPECT_FALSE(doc.Main->Action(QStringLiteral("Unix1"))->isChecked());
    // The text itself has not changed, yet the tab must carry the picture of a modified document.
    EXPECT_EQ(Picture(doc.Main->PageControl1->tabIcon(doc.Main->PageControl1->indexOf(doc.Frame))),
              doc.Main->files->Image(mainimages::ModifiedDocument).convertToFormat(QImage::Format_ARGB32));
    // Nothing is converted before the save.
    EXPECT_EQ(ReadBytes(doc.File), QByteArray("a\nb\n"));
    doc.Save();
    EXPECT_EQ(ReadBytes(doc.File), QByteArray("a\r\nb\r\n"));
}

TEST(FileFormat, TheItemAlreadyInForceChangesNothing)
{
    struct Case {
        const char *Item;
        QByteArray Bytes;
    };
    // Each file already has the form its item stands for, so choosing the item must not count as a
    // change.
    const Case cases[] = {
        {"Unix1", "a\nb\n"},
        {"Macintosh1", "a\rb\r"},
        {"ANSI1", "caf\xE9\n"},
        {"UTF1", "\xEF\xBB\xBF" "a\nb\n"},
    };
    Document doc;
    doc.Start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Item);
        doc.Open(c.Bytes, QLatin1String(c.Item) + QStringLiteral(".txt"));
        doc.Choose(doc.Main->Action(QLatin1String(c.Item)));
        EXPECT_FALSE(doc.Frame->GetModified());
        // Triggering a checkable action can switch its mark off, so the mark has to be there again
        // afterwards.
        EXPECT_TRUE(doc.Main->Action(QLatin1String(c.Item))->isChecked());
    }
}

TEST(FileFormat, UnicodeIsSavedAsUtf16LittleEndianWithItsMark)
{
    Document doc;
    doc.Start();
    doc.Open("caf\xC3\xA9\n");
    doc.Choose(doc.Main->Action(QStringLiteral("Unicode2")));
    EXPECT_TRUE(doc.Frame->GetModified());
    EXPECT_EQ(doc.Panel(4), QStringLiteral("Unicode"));
    doc.Save();
    // The whole file is FF FE, then 63 00 61 00 66 00 E9 00 0A 00: two bytes for each character,
    // the low one first.
    EXPECT_EQ(ReadBytes(doc.File), Utf16(QStringLiteral("caf\u00e9\n"), false));
}

// ---- Character sets -----------------------------------------------------------------------------

namespace {
const QByteArray kCyrillic("\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0\n"); // "Привет, мир" in page 1251
}

TEST(CharacterSet, ReloadingDecodesTheFileInThePageOfTheSet)
{
    Document doc;
    doc.Start();
    doc.Open(kCyrillic);
    // Before the reload the bytes are read in page 1252, where CF, for example, is "Ï" and not a
    // Cyrillic letter.
    EXPECT_EQ(doc.Text(doc.Frame), platform::DecodeCodePage(kCyrillic, 1252));
    EXPECT_TRUE(doc.MenuItem("CharacterSet1", QStringLiteral("Default"))->isChecked());

    // The answer must be queued first, because the question comes up while Choose is still
    // running.
    doc.Prompts << mrYes;
    doc.Choose(doc.MenuItem("CharacterSet1", QStringLiteral("Cirillic")));
    EXPECT_EQ(doc.Prompts.Messages(), QStringList{QStringLiteral("Do you want to reload file with new settings?")});
    EXPECT_EQ(doc.Text(doc.Frame), QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440\n"));
    EXPECT_TRUE(doc.MenuItem("CharacterSet1", QStringLiteral("Cirillic"))->isChecked());
    EXPECT_FALSE(doc.MenuItem("CharacterSet1", QStringLiteral("Default"))->isChecked());

    // An edit taken back, then saved: the bytes of the file are the ones it came with.
    doc.Type(doc.Frame, QStringLiteral("x"));
    doc.Key(Qt::Key_Backspace);
    // Taking the letter back restores the text but not the unmodified state, so the save that
    // follows has something to write. It must encode in the page of the chosen set, as page 1252
    // has no Cyrillic letters.
    ASSERT_TRUE(doc.Frame->GetModified());
    doc.Save();
    EXPECT_EQ(ReadBytes(doc.File), kCyrillic);
    EXPECT_TRUE(doc.Prompts.Problems().isEmpty());
}

TEST(CharacterSet, OnlyAnAnsiFileIsOfferedAReload)
{
    Document doc;
    doc.Start();
    // An untitled document has no file to read again.
    doc.Trigger("templPHP");
    // This document did not come through Open, so the frame is assigned by hand for Memo().
    doc.Frame = doc.Active();
    doc.Choose(doc.MenuItem("CharacterSet1", QStringLiteral("Greek")));
    // 161 is the Windows number of the Greek character set; 204, expected further down, is that of
    // the Russian one.
    EXPECT_EQ(doc.Memo()->Charset(), 161);
    // Nor has a UTF-8 file anything the set would change.
    doc.Open("\xEF\xBB\xBF\xD0\x9F\n", QStringLiteral("utf8.txt"));
    doc.Choose(doc.MenuItem("CharacterSet1", QStringLiteral("Cirillic")));
    EXPECT_EQ(doc.Memo()->Charset(), 204);
    // An empty record shows that neither choice brought up a question.
    EXPECT_TRUE(doc.Prompts.Records().empty());
}

TEST(CharacterSet, AModifiedDocumentIsToldItsChangesGo)
{
    Document doc;
    doc.Start();
    doc.Open(kCyrillic);
    doc.Type(doc.Frame, QStringLiteral("x"));
    doc.Prompts << mrNo;
    doc.Choose(doc.MenuItem("CharacterSet1", QStringLiteral("Cirillic")));
    EXPECT_EQ(doc.Prompts.Messages(),
              QStringList{QStringLiteral("Do you want to reload file with new settings?\r\nUnsaved changes will be lost.")});
    // No keeps the text as it stands.
    EXPECT_TRUE(doc.Frame->GetModified());
    EXPECT_TRUE(doc.Text(doc.Frame).startsWith(QLatin1Char('x')));
    // Answering No refuses only the reload; the editor still takes the new character set.
    EXPECT_EQ(doc.Memo()->Charset(), 204);
}

// ---- Conversions ------------------------------------------------------------------------------------

TEST(ConvertText, TextToUtf8AndBackGivesTheTextAgainInOneUndoStepEach)
{
    struct Case {
        const char *Name;
        QByteArray Bytes; // page 1252
        QString Utf8Form;
    };
    // Byte 80 is the euro sign in page 1252; its UTF-8 bytes E2 82 AC are read as three
    // characters. A byte the page has no character for is kept as 0xDC00 plus its value, so 9D
    // appears as U+DC9D and can be turned back into the same byte.
    const Case cases[] = {
        {"ASCII", "<?php echo 1; ?>\n", QStringLiteral("<?php echo 1; ?>\n")},
        {"cafe", "caf\xE9\n", QStringLiteral("caf\u00c3\u00a9\n")},
        {"euro", "\x80 5\n", QStringLiteral("\u00e2\u201a\u00ac 5\n")},
        // The closing quote's last UTF-8 byte, 0x9D, is no character of page 1252.
        {"curly quotes", "\x93quoted\x94 \x91it\x92\n",
         QStringLiteral("\u00e2\u20ac\u0153quoted\u00e2\u20ac") + QChar(0xDC9D) + QStringLiteral(" \u00e2\u20ac\u02dcit\u00e2\u20ac\u2122\n")},
    };
    Document doc;
    doc.Start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        doc.Open(c.Bytes, QString::fromLatin1(c.Name).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".txt"));
        const QString first = doc.Text(doc.Frame);
        doc.Choose(doc.Main->Action(QStringLiteral("exttoUTF1")));
        EXPECT_EQ(doc.Text(doc.Frame), c.Utf8Form);
        // The ASCII row converts to itself and was not replaced, so here there is nothing to take
        // back and the text must simply stay the same.
        doc.Memo()->Undo();
        EXPECT_EQ(doc.Text(doc.Frame), first);
        // Nothing is left to undo after one step, so the conversion was a single step.
        EXPECT_FALSE(doc.Memo()->CanUndo());

        doc.Choose(doc.Main->Action(QStringLiteral("exttoUTF1")));
        doc.Choose(doc.Main->Action(QStringLiteral("UTF8toText1")));
        EXPECT_EQ(doc.Text(doc.Frame), first);
        // Takes back only the second conversion, which leaves the result of the first.
        doc.Memo()->Undo();
        EXPECT_EQ(doc.Text(doc.Frame), c.Utf8Form);
    }
}

// ---- Dropped files --------------------------------------------------------------------------------

TEST(MainDrops, LocalFilesOpenAndTheOnesThatCannotAreNamedOnce)
{
    Document doc;
    doc.Start();
    const QString first = doc.WorkFile(QStringLiteral("first.php"));
    const QString missing = doc.WorkFile(QStringLiteral("missing.php"));
    const QString third = doc.WorkFile(QStringLiteral("third.php"));
    WriteBytes(first, "<?php echo 1;\n");
    WriteBytes(third, "<?php echo 3;\n");
    // The missing file stands between two that exist, which shows that a failure does not keep the
    // later ones from opening.
    Drop(doc.Main, {QUrl::fromLocalFile(first), QUrl::fromLocalFile(missing), QUrl::fromLocalFile(third)});
    EXPECT_EQ(doc.TabTexts(), (QStringList{QStringLiteral("first.php"), QStringLiteral("third.php")}));
    ASSERT_EQ(doc.Prompts.Messages().size(), 1);
    EXPECT_TRUE(doc.Prompts.Messages().first().contains(QDir::toNativeSeparators(missing)));
    EXPECT_FALSE(doc.Prompts.Messages().first().contains(QStringLiteral("first.php")));

    // A web address is no file of ours.
    Drop(doc.Main, {QUrl(QStringLiteral("http://127.0.0.1/page.php"))});
    EXPECT_EQ(doc.Main->GetFrameCount(), 2);
    // Still the one message of the first drop: the address is passed over silently.
    EXPECT_EQ(doc.Prompts.Messages().size(), 1);
}

TEST(MainDrops, AFileDroppedOnADocumentOpensToo)
{
    Document doc;
    doc.Start();
    doc.Open("<?php\n");
    const QString other = doc.WorkFile(QStringLiteral("other.php"));
    WriteBytes(other, "<?php echo 2;\n");
    // Aimed at the editor's viewport instead of the window, since that is the widget under the
    // mouse when a file is dropped on text.
    Drop(doc.Memo()->viewport(), {QUrl::fromLocalFile(other)});
    EXPECT_EQ(doc.Active()->FFileName, other);
    // The document that received the drop keeps its text; nothing of the dropped file is inserted.
    EXPECT_EQ(doc.Text(doc.Main->GetFrame(0)), QStringLiteral("<?php\n"));
}

// ---- Links, bookmarks, context menu ----------------------------------------------------------------

TEST(ShowUrls, SwitchesTheLinksOfEveryDocumentAndTheCheckFollows)
{
    Document doc;
    doc.Start();
    doc.Open("see http://127.0.0.1/\n", QStringLiteral("a.txt"));
    doc.Open("mail me\n", QStringLiteral("b.txt"));
    QAction *action = doc.Main->Action(QStringLiteral("actShowHyperlinks"));
    // The test makes no assumption about the initial setting. It switches twice, so both states
    // are seen and the setting ends as it began.
    const bool before = doc.Main->HyperlinkHlt();
    for (const bool expected : {!before, before}) {
        doc.Choose(action);
        EXPECT_EQ(doc.Main->HyperlinkHlt(), expected);
        EXPECT_EQ(action->isChecked(), expected);
        // Both documents are looked at, not only the current one.
        for (int i = 0; i < doc.Main->GetFrameCount(); ++i)
            EXPECT_EQ(doc.Main->GetFrame(i)->HyperlinkHighlighter1->Active(), expected) << i;
    }
}

TEST(Bookmarks, ToggleAndGotoFromTheContextMenu)
{
    Document doc;
    doc.Start();
    doc.Open("zero\none\ntwo\nthree\nfour\n");
    auto *toggle = doc.Main->PopupMenu2->findChild<QMenu *>(QStringLiteral("ToggleBookmarks"));
    auto *go = doc.Main->PopupMenu2->findChild<QMenu *>(QStringLiteral("GotoBookmarks"));
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(toggle->title(), QStringLiteral("Toggle bookmarks"));
    EXPECT_EQ(go->actions().at(2)->text(), QStringLiteral("Bookmark 2"));
    EXPECT_EQ(doc.Memo()->PopupMenu(), doc.Main->PopupMenu2);

    // Sets bookmark 2 at column 2 of the second line, then moves away, so that the jump has to
    // restore the column as well as the line.
    doc.Memo()->SetCaretPos(QPoint(2, 1));
    toggle->actions().at(2)->trigger();
    doc.Memo()->SetCaretPos(QPoint(0, 4));
    go->actions().at(2)->trigger();
    EXPECT_EQ(doc.Memo()->CaretPos(), QPoint(2, 1));
    // Bookmark 1 was never set, and -1 is the answer for that.
    EXPECT_EQ(doc.Memo()->GetBookmarkPos(1), -1);

    // Without a current editor the items do nothing.
    doc.Memo()->SetCaretPos(QPoint(0, 4));
    // The memo still exists and only stops being the current one, so its caret and bookmarks can
    // be read to show that nothing happened.
    doc.Main->SetCurrentMemo(nullptr);
    go->actions().at(2)->trigger();
    toggle->actions().at(3)->trigger();
    EXPECT_EQ(doc.Memo()->CaretPos(), QPoint(0, 4));
    EXPECT_EQ(doc.Memo()->FindBookmark(3), nullptr);
}

TEST(ContextMenu, OffersAWebSearchForTheTokenAtTheCaret)
{
    struct Case {
        const char *Name;
        QPoint Caret;
        bool Shown;
    };
    // The second line ends in three blanks after its last token.
    const Case cases[] = {
        {"inside the name", QPoint(3, 1), true},
        {"on the name's last letter", QPoint(11, 1), true},
        {"blanks after the last token", QPoint(29, 1), false},
        {"back inside the name", QPoint(0, 1), true},
    };
    Document doc;
    doc.Start();
    doc.Open("<?php\nmysqli_query($link, $sql);   \n");
    // This variable outlives a single document, so it is cleared to make sure the word found later
    // was set by this test.
    WebSearchWord.clear();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        doc.Memo()->SetCaretPos(c.Caret);
        // The event has the same point in every row while the caret moves, so the word offered has
        // to come from the caret and not from the mouse.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), doc.Memo()->viewport()->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(doc.Memo()->viewport(), &event);
        QApplication::processEvents();
        ASSERT_TRUE(doc.Main->PopupMenu2->isVisible());
        auto *item = doc.Main->PopupMenu2->findChild<QAction *>(QStringLiteral("newitem"));
        auto *separator = doc.Main->PopupMenu2->findChild<QAction *>(QStringLiteral("neitemssep"));
        EXPECT_EQ(item->isVisible(), c.Shown);
        EXPECT_EQ(separator->isVisible(), c.Shown);
        if (c.Shown) {
            EXPECT_EQ(item->text(), QStringLiteral("Find \"mysqli_query\" on the web"));
            EXPECT_EQ(WebSearchWord, QStringLiteral("mysqli_query"));
        }
        // Closed by hand, so that the next row's visibility check sees a menu opened anew.
        doc.Main->PopupMenu2->hide();
    }
}

TEST(AutoReplace, CallsAreReplacedWithTheirParentheses)
{
    Document doc;
    doc.Start();
    doc.Open("<?php\n");
    doc.Main->SyntAutoReplace1->Items()->Add(QStringLiteral("dt()=date('d')"));
    doc.Memo()->SetCaretPos(QPoint(0, 1));
    doc.Type(doc.Frame, QStringLiteral("echo dt() "));
    // Only "dt()" is exchanged, its parentheses included; the blank typed after it stays.
    EXPECT_EQ(doc.Text(doc.Frame), QStringLiteral("<?php\necho date('d') "));
}

// ---- Lexers -----------------------------------------------------------------------------------------

TEST(Lexers, TheLexerMenuAppliesToTheActiveDocument)
{
    Document doc;
    doc.Start();
    doc.Open("select 1;\n", QStringLiteral("query.txt"));
    TSyntAnalyzer *sql = doc.Main->SyntaxManager1->FindAnalyzer(QStringLiteral("e.sql"));
    ASSERT_NE(sql, nullptr);
    // If the document had the SQL lexer from the start, the final check would prove nothing.
    ASSERT_NE(doc.Frame->Lexer(), sql);
    QAction *item = nullptr;
    for (QAction *action : doc.Main->SelLexMenu1->actions())
        if (action->text() == QStringLiteral("SQL"))
            item = action;
    ASSERT_NE(item, nullptr);
    item->trigger();
    QApplication::processEvents();
    EXPECT_EQ(doc.Frame->Lexer(), sql);
}

TEST(Lexers, OkInTheSyntaxHighlightingDialogMarksTheLibraryForSaving)
{
    Document doc;
    doc.Start();
    doc.Open("<?php echo 1;\n");
    ASSERT_FALSE(doc.Main->SyntaxManager1->Modified());
    QAction *action = doc.Main->Action(QStringLiteral("vxCustomizeSyntaxHighlightingAction1"));
    doc.Memo()->setFocus();
    // Cancel is tried while the library is still unmodified; after an OK the flag would be set
    // already and could not show a wrong change.
    doc.Prompts.Add(TScriptedAnswer::Cancel());
    doc.Choose(action);
    EXPECT_FALSE(doc.Main->SyntaxManager1->Modified());
    doc.Prompts.Add(TScriptedAnswer::Act([](QObject *) { return mrOk; }));
    // The editor gets the focus again, as it had before the first dialog.
    doc.Memo()->setFocus();
    doc.Choose(action);
    EXPECT_TRUE(doc.Main->SyntaxManager1->Modified());
    // One record for each Choose, so the dialog came up both times.
    EXPECT_EQ(doc.Prompts.Records().size(), 2u);
    EXPECT_TRUE(doc.Prompts.Problems().isEmpty()) << doc.Prompts.Problems().join(QLatin1Char('\n')).toStdString();
    // Clears the document's own mark, so that leaving the program is not about saving this
    // document.
    doc.Frame->SetModified(false);
    ASSERT_TRUE(doc.Exit());
}

TEST(Lexers, OkInTheLexerPropertiesMarksTheLibraryForSaving)
{
    Document doc;
    doc.Start();
    doc.Open("<?php echo 1;\n");
    const QString library = doc.ProfileFile(QStringLiteral("123.lxl"));
    ASSERT_TRUE(QFile::exists(library));
    ASSERT_FALSE(doc.Main->SyntaxManager1->Modified());

    // Cancel changes nothing.
    doc.Prompts.Add(TScriptedAnswer::Cancel());
    doc.Choose(doc.Main->Action(QStringLiteral("vxCustomizeLexerPropertiesAction1")));
    EXPECT_FALSE(doc.Main->SyntaxManager1->Modified());

    QString dialogClass;
    // The class name is noted while the dialog is open, to prove that the lexer properties were
    // what answered OK.
    doc.Prompts.Add(TScriptedAnswer::Act([&](QObject *Dialog) {
        dialogClass = QLatin1String(Dialog->metaObject()->className());
        return mrOk;
    }));
    doc.Choose(doc.Main->Action(QStringLiteral("vxCustomizeLexerPropertiesAction1")));
    EXPECT_EQ(dialogClass, QStringLiteral("TSyntLexerDlg"));
    EXPECT_TRUE(doc.Main->SyntaxManager1->Modified());

    // With the old file gone, finding it after the exit proves that the library was written again.
    QFile::remove(library);
    doc.Frame->SetModified(false);
    ASSERT_TRUE(doc.Exit());
    EXPECT_TRUE(QFile::exists(library));
    EXPECT_TRUE(doc.Prompts.Problems().isEmpty()) << doc.Prompts.Problems().join(QLatin1Char('\n')).toStdString();
}

// ---- Activation ---------------------------------------------------------------------------------

TEST(Activation, TheCurrentEditorTakesTheFocusBackUnlessTheBuiltInServerRuns)
{
    Document doc;
    doc.Start();
    doc.Open("<?php\n");
    doc.Main->activateWindow();
    // A second place for the focus, outside the editor, so that its return can be observed.
    auto *elsewhere = new QLineEdit(doc.Main->statusBar());
    elsewhere->show();
    for (const bool serverRuns : {false, true}) {
        SCOPED_TRACE(serverRuns);
        elsewhere->setFocus();
        QApplication::processEvents();
        // Without this check a focus that had never left the editor would pass for one that came
        // back.
        ASSERT_EQ(QApplication::focusWidget(), elsewhere);
        // The flag is copied into the function, because the loop variable is gone while the window
        // still holds it.
        doc.Main->BuiltInServerActive = [serverRuns] { return serverRuns; };
        // Emitted by hand, so the test need not switch to another program and back.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QApplication::processEvents();
        // With false the editor must have the focus again; with true it must not have taken it.
        EXPECT_EQ(QApplication::focusWidget() == doc.Memo(), !serverRuns);
    }
}
