// Documents: the byte round trip, saving and saving as, new documents from the templates, and
// the command line.
#include "ShellTestSupport.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalLibrary.h"

#include "IniFile.h"

#include <QKeySequence>
#include <QLabel>

#include <sys/stat.h>
#include <unistd.h>

using namespace shelltest;

namespace {

// Puts the byte-order mark and the code units together by hand, so the expected bytes do not
// depend on the conversion being tested.
QByteArray Utf16(const QString &Text, bool BigEndian)
{
    QByteArray bytes = BigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    // Each 16-bit unit is split into two bytes: U+20AC becomes 20 AC in big-endian order and AC 20
    // in little-endian order. A character made of two units would have each unit split separately,
    // with the units kept in order.
    for (const QChar c : Text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes.append(BigEndian ? hi : lo);
        bytes.append(BigEndian ? lo : hi);
    }
    return bytes;
}

// Name serves both as the trace text and as part of the file name, so it must be unique and usable
// in a file name once its spaces are replaced.
struct RoundTrip {
    const char *Name;
    QByteArray Bytes;
};

std::vector<RoundTrip> RoundTrips()
{
    // The two characters beyond ASCII take two and three bytes in UTF-8, so a wrong guess at the
    // encoding shows in the saved bytes.
    const QString text = QStringLiteral("<?php\necho 'caf\u00e9 \u20ac';\n?>\n");
    // The "mixed" row has all three kinds of line break, which must be kept line by line. The
    // cp1252 row holds E9, 80, 93 and 94 in places where UTF-8 does not allow them. In the last
    // row C3 A9 is a valid pair, but the second C3 is followed by a space, so the file as a whole
    // is not valid UTF-8 and must still come back byte for byte.
    return {
        {"LF", QByteArray("<?php\necho 1;\n?>\n")},
        {"CR", QByteArray("<?php\recho 1;\r?>\r")},
        {"CRLF", QByteArray("<?php\r\necho 1;\r\n?>\r\n")},
        {"mixed", QByteArray("<?php\r\necho 1;\necho 2;\rend\r\n")},
        {"no final break", QByteArray("<?php echo 1; ?>")},
        {"UTF-8", text.toUtf8()},
        {"UTF-8 BOM", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16 LE", Utf16(text, false)},
        {"UTF-16 BE", Utf16(text, true)},
        {"cp1252", QByteArray("<?php echo 'caf\xE9 \x80 \x93quoted\x94';\n")},
        {"invalid UTF-8", QByteArray("<?php echo '\xC3\xA9 and \xC3 alone';\n")},
    };
}

} // namespace

TEST(Documents, OpenAndSaveWithoutEditsKeepsEveryByte)
{
    Shell shell;
    shell.Start();
    for (const RoundTrip &c : RoundTrips()) {
        SCOPED_TRACE(c.Name);
        const QString file = shell.WorkFile(QStringLiteral("rt-%1.php").arg(QString::fromLatin1(c.Name).replace(u' ', u'_')));
        WriteBytes(file, c.Bytes);
        TEditorFrame *frame = shell.Main->OpenFile(file);
        ASSERT_NE(frame, nullptr);
        frame->SetModified(true); // Save writes only what is modified; the text is untouched
        shell.Trigger("actSave");
        EXPECT_EQ(ReadBytes(file), c.Bytes);
        EXPECT_FALSE(frame->GetModified());
    }
    // None of the saves may ask or report anything, whatever the encoding. The messages are
    // printed if one does.
    EXPECT_TRUE(shell.Prompts.Records().empty()) << shell.Prompts.Messages().join(u'|').toStdString();
    EXPECT_TRUE(shell.Exit());
}

TEST(Documents, OneTypedCharacterChangesOnlyThatCharacter)
{
    Shell shell;
    shell.Start();
    for (const RoundTrip &c : RoundTrips()) {
        SCOPED_TRACE(c.Name);
        const QString file = shell.WorkFile(QStringLiteral("typed-%1.php").arg(QString::fromLatin1(c.Name).replace(u' ', u'_')));
        WriteBytes(file, c.Bytes);
        TEditorFrame *frame = shell.Main->OpenFile(file);
        ASSERT_NE(frame, nullptr);
        frame->EditorMaster->setFocus();
        // Ctrl+Home puts the caret before the first character, so the place of the new bytes is
        // known: directly after the byte-order mark, or at offset 0 if there is none.
        QTest::keyClick(frame->EditorMaster, Qt::Key_Home, Qt::ControlModifier);
        shell.Type(frame, QStringLiteral("x"));
        // Stops here if the typing had no effect. Save would then write nothing, and the
        // comparison of bytes would fail for a misleading reason.
        ASSERT_TRUE(frame->GetModified());
        shell.Trigger("actSave");
        // The same bytes with one "x" in the encoding of the file, after its byte-order mark.
        const QByteArray saved = ReadBytes(file);
        int bom = 0;
        if (c.Bytes.startsWith("\xEF\xBB\xBF"))
            bom = 3;
        else if (c.Bytes.startsWith("\xFF\xFE") || c.Bytes.startsWith("\xFE\xFF"))
            bom = 2;
        // In UTF-8, cp1252 and plain ASCII the letter is one byte. In UTF-16 it is 78 00 or 00 78,
        // and the length has to be given because a QByteArray made from a plain literal ends at
        // the first zero byte.
        QByteArray x("x");
        if (c.Bytes.startsWith("\xFF\xFE"))
            x = QByteArray("x\0", 2);
        else if (c.Bytes.startsWith("\xFE\xFF"))
            x = QByteArray("\0x", 2);
        // For UTF-16 LE this gives FF FE, then 78 00, then everything from offset 2 on. Any
        // normalised line break or re-encoded character elsewhere in the file would show as a
        // difference.
        EXPECT_EQ(saved, c.Bytes.left(bom) + x + c.Bytes.mid(bom));
    }
    EXPECT_TRUE(shell.Exit());
}

TEST(Documents, SaveAsCancelledKeepsTheDocumentUntitledAndModified)
{
    Shell shell;
    shell.Start();
    TEditorFrame *frame = shell.Active();
    shell.Type(frame, QStringLiteral("a"));
    // The answer is queued before the action runs, since the prompt is answered during the Trigger
    // call itself.
    shell.Prompts.Add(TScriptedAnswer::Cancel());
    shell.Trigger("actSave"); // an untitled document is saved as
    ASSERT_EQ(shell.Prompts.Records().size(), 1u);
    EXPECT_EQ(shell.Prompts.Records()[0].Kind, TPromptKind::SaveFile);
    EXPECT_EQ(shell.Prompts.Records()[0].Request.DefaultExt, QStringLiteral("php"));
    // Cancelling must change nothing: the document stays without a file and modified, and the tab
    // and the caption keep the untitled name.
    EXPECT_TRUE(frame->IsUntitled());
    EXPECT_TRUE(frame->GetModified());
    EXPECT_EQ(shell.TabTexts(), QStringList{QStringLiteral("Untitled-1")});
    EXPECT_EQ(shell.Main->windowTitle(), QStringLiteral("YJB PHP editor [Untitled-1]"));
    // The typed character is still unsaved, and no answer is queued for a question at exit.
    frame->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

TEST(Documents, SaveAsANewNameRenamesTabAndCaption)
{
    Shell shell;
    WriteBytes(shell.WorkFile(QStringLiteral("old.php")), "<?php echo 1;\n");
    shell.Start({shell.WorkFile(QStringLiteral("old.php"))});
    const QString target = shell.WorkFile(QStringLiteral("new.php"));
    shell.Prompts.Add(TScriptedAnswer::Choose({target}));
    // The document has no changes at this point. Unlike Save, Save As writes it all the same, and
    // the new name reaches the frame, the tab and the caption.
    shell.Trigger("actSaveAs");
    EXPECT_EQ(shell.Active()->FFileName, target);
    EXPECT_EQ(shell.TabTexts(), QStringList{QStringLiteral("new.php")});
    EXPECT_EQ(shell.Main->windowTitle(), QStringLiteral("YJB PHP editor [") + target + QStringLiteral("]"));
    EXPECT_EQ(ReadBytes(target), QByteArray("<?php echo 1;\n"));
    EXPECT_TRUE(shell.Exit());
}

TEST(Documents, ReadOnlyFileIsWrittenOnlyAfterYes)
{
    Shell shell;
    const QString file = shell.WorkFile(QStringLiteral("ro.php"));
    WriteBytes(file, "<?php\n");
    // Leaves the file without any write permission, which is what brings up the question below.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    shell.Start({file});
    TEditorFrame *frame = shell.Active();
    shell.Type(frame, QStringLiteral("a"));

    // After No, SaveDocument reports failure, the bytes on disk stay as they were and the document
    // remains modified, so the same save can be tried again.
    shell.Prompts << mrNo;
    EXPECT_FALSE(shell.Main->SaveDocument(frame, false));
    ASSERT_EQ(shell.Prompts.Messages(), QStringList{QStringLiteral("Do you want to overwrite read only file?")});
    EXPECT_EQ(shell.Prompts.Records().back().Type, mtWarning);
    EXPECT_EQ(shell.Prompts.Records().back().Caption, QStringLiteral("Warning"));
    EXPECT_EQ(ReadBytes(file), QByteArray("<?php\n"));
    EXPECT_TRUE(frame->GetModified());

    // After Yes the text is written and the flag is cleared. The file also ends up writable for
    // its owner, so the read-only state is not restored after the save.
    shell.Prompts << mrYes;
    EXPECT_TRUE(shell.Main->SaveDocument(frame, false));
    EXPECT_EQ(ReadBytes(file), QByteArray("a<?php\n"));
    EXPECT_FALSE(frame->GetModified());
    EXPECT_TRUE(QFileInfo(file).permissions().testFlag(QFileDevice::WriteOwner));
    EXPECT_TRUE(shell.Exit());
}

// Runs Work as an ordinary user when the test runs as the superuser, who writes into any folder.
template <class Work>
void AsOrdinaryUser(Work &&work)
{
    // Only the effective user is switched. The process keeps its right to go back, which is why
    // seteuid(0) works after the call. Work has to return normally: an exception would skip the
    // way back and leave the later tests under the other user.
    const bool root = ::geteuid() == 0;
    if (root) {
        // A failed assertion leaves this helper only, not the calling test, and Work is then not
        // run. The caller has to notice that from its own results.
        ASSERT_EQ(::seteuid(65534), 0);
    }
    work();
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
}

TEST(Documents, AFolderWithoutWritePermissionKeepsTheOldFileAndTheChanges)
{
    Shell shell;
    const QString folder = shell.WorkFile(QStringLiteral("locked"));
    const QString file = folder + QStringLiteral("/a.php");
    WriteBytes(file, "<?php\n");
    // No write permission for group or others is in this set, so taking away WriteOwner later
    // leaves a folder that no ordinary user can write into.
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // The ordinary user has to pass through both parent folders. Otherwise the save would fail
    // because the file cannot be reached, not because the folder is locked.
    for (const QString &dir : {shell.Dir.path(), shell.Work})
        QFile::setPermissions(dir, all);
    // The file itself is writable for everyone, so the locked folder alone can make the save fail.
    // Writing straight into the old file would succeed here and fail the test.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
    shell.Start({file});
    // Locked only after the document has been opened, so that the start runs with normal
    // permissions.
    ASSERT_TRUE(QFile::setPermissions(folder, all & ~QFileDevice::WriteOwner));
    TEditorFrame *frame = shell.Active();
    shell.Type(frame, QStringLiteral("b"));
    shell.Prompts << mrOk;
    // Starts as true, so a save that was never run, because the user could not be switched, fails
    // the check below instead of passing it.
    bool saved = true;
    AsOrdinaryUser([&] { saved = shell.Main->SaveDocument(frame, false); });
    // Restored before the checks, since a failing ASSERT leaves the test at once and the temporary
    // folder could then not be cleared by an ordinary user.
    QFile::setPermissions(folder, all);
    EXPECT_FALSE(saved);
    ASSERT_EQ(shell.Prompts.Messages().size(), 1);
    EXPECT_TRUE(shell.Prompts.Messages()[0].contains(QStringLiteral("a.php"))) << shell.Prompts.Messages()[0].toStdString();
    EXPECT_EQ(shell.Prompts.Records()[0].Type, mtError);
    EXPECT_EQ(ReadBytes(file), QByteArray("<?php\n"));
    EXPECT_TRUE(frame->GetModified());
    frame->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

TEST(Documents, AFailedWriteKeepsTheOldFileAndTheChanges)
{
    // Saving onto a name whose place is taken by a folder fails for every user, root included.
    Shell shell;
    const QString file = shell.WorkFile(QStringLiteral("a.php"));
    WriteBytes(file, "<?php\n");
    shell.Start({file});
    TEditorFrame *frame = shell.Active();
    shell.Type(frame, QStringLiteral("b"));
    const QString blocked = shell.WorkFile(QStringLiteral("dir.php"));
    // The folder is given a subfolder, so it cannot be removed or replaced as an empty one either.
    QDir().mkpath(blocked + QStringLiteral("/inside"));
    // The answers are used in order: the first names the target in the Save As dialog, the second
    // closes the error message that follows.
    shell.Prompts.Add(TScriptedAnswer::Choose({blocked}));
    shell.Prompts << mrOk;
    // The second argument asks for Save As. With false, as in the tests above, a document that has
    // a file is saved under its own name.
    EXPECT_FALSE(shell.Main->SaveDocument(frame, true));
    // Messages() holds only the error, although the file dialog was answered as well.
    ASSERT_EQ(shell.Prompts.Messages().size(), 1);
    EXPECT_TRUE(shell.Prompts.Messages()[0].contains(QStringLiteral("dir.php"))) << shell.Prompts.Messages()[0].toStdString();
    // The new name must be taken over only after a successful write. Otherwise the next plain save
    // would go to the blocked name.
    EXPECT_EQ(frame->FFileName, file);
    EXPECT_TRUE(frame->GetModified());
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    frame->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

TEST(Documents, OpeningTheSameFileActivatesItAndLetterCaseMakesTwoDocuments)
{
    Shell shell;
    WriteBytes(shell.WorkFile(QStringLiteral("A.php")), "<?php // upper\n");
    // Needs a file system that tells upper and lower case apart. On one that does not, this line
    // would overwrite the file written above it.
    WriteBytes(shell.WorkFile(QStringLiteral("a.php")), "<?php // lower\n");
    shell.Start({shell.WorkFile(QStringLiteral("A.php"))});
    TEditorFrame *upper = shell.Active();
    shell.Type(upper, QStringLiteral("z"));
    // The path is spelled differently but leads to the same file, so the frame already open must
    // be returned. The typed "z" shows whether the text was loaded again.
    EXPECT_EQ(shell.Main->OpenFile(shell.WorkFile(QStringLiteral("./A.php"))), upper);
    EXPECT_TRUE(upper->GetModified()) << "an open document is not reloaded";
    TEditorFrame *lower = shell.Main->OpenFile(shell.WorkFile(QStringLiteral("a.php")));
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(shell.Main->GetFrameCount(), 2);
    upper->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}

TEST(Documents, NewDocumentsFromTemplates)
{
    Shell shell;
    shell.Start();
    TOrvishMain &main = *shell.Main;
    // Ctrl+N makes the next "PHP in HTML" document.
    QTest::keySequence(&main, QKeySequence(QStringLiteral("Ctrl+N")));
    QApplication::processEvents();
    ASSERT_EQ(main.GetFrameCount(), 2);
    EXPECT_EQ(shell.TabTexts(), (QStringList{QStringLiteral("Untitled-1"), QStringLiteral("Untitled-2")}));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("YJB PHP editor [Untitled-2]"));
    EXPECT_EQ(shell.Active()->Lexer()->objectName(), QStringLiteral("SyntAnal16"));
    // Each untitled document keeps its own name.
    main.ActivateFrame(main.GetFrame(0));
    EXPECT_EQ(main.GetFrame(0)->GetDisplayName(), QStringLiteral("Untitled-1"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("YJB PHP editor [Untitled-1]"));

    struct Case {
        const char *Action;
        const char *File;
        const char *LexerOf; // a sample the library maps to the expected lexer; empty for none
    };
    // The sample names in the last column are only looked up in the library; no such files are
    // opened. The plain text row leaves it empty and expects a document without a lexer.
    const Case cases[] = {
        {"templTEXT", "templ/text", ""},         {"templPHP", "templ/php.php", "x.php"},
        {"templHTML", "templ/html.html", "x.html"}, {"templSQL", "templ/sql.sql", "x.sql"},
        {"templCSS", "templ/css.css", "x.css"},  {"templJS", "templ/js.js", "x.js"},
        {"templXML", "templ/xml.xml", "x.xml"},  {"templperl", "templ/pl.pl", "x.pl"},
        {"templpython", "templ/py.py", "x.py"},  {"templruby", "templ/rb.rb", "x.rb"},
        {"templtcl", "templ/tcl.tcl", "x.tcl"},  {"templcoldfusion", "templ/cfm.cfm", "x.cfm"},
    };
    // Untitled-1 and Untitled-2 exist already, so the first row makes Untitled-3 and the twelfth
    // Untitled-14. A number used twice or skipped shows in the row where it happens.
    int number = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Action);
        shell.Trigger(c.Action);
        ++number;
        EXPECT_EQ(shell.Active()->FUntitledName, QStringLiteral("Untitled-%1").arg(number));
        EXPECT_EQ(shell.Text(shell.Active()).toUtf8(), ReadBytes(SourceDir() + QStringLiteral("/data/") + QLatin1String(c.File)));
        TSyntAnalyzer *expected = *c.LexerOf ? main.SyntaxManager1->FindAnalyzer(QLatin1String(c.LexerOf)) : nullptr;
        EXPECT_EQ(shell.Active()->Lexer(), expected);
        if (*c.LexerOf) {
            // Without this check a library that knows no lexer for the ending would give null on
            // both sides, and the comparison above would pass.
            EXPECT_NE(expected, nullptr);
        }
        EXPECT_EQ(main.SyntaxManager1->CurrentLexer(), expected);
        EXPECT_FALSE(shell.Active()->GetModified());
    }
    EXPECT_TRUE(shell.Exit());
}

TEST(Documents, NewDocumentsTakeTheLineBreaksOfTheOptions)
{
    struct Case {
        const char *Option; // the radio button checked in the settings file, empty for none
        QByteArray Expected;
    };
    // All rows expect the same three line breaks, each time in the style of the option. With no
    // option in the file the result is the same as for rbwind.
    const Case cases[] = {
        {"", QByteArray("<?php\r\n\r\n?>\r\n")},
        {"rbwind", QByteArray("<?php\r\n\r\n?>\r\n")},
        {"rbunix", QByteArray("<?php\n\n?>\n")},
        {"rbmac", QByteArray("<?php\r\r?>\r")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Option);
        // A fresh Shell for each row, because the option is read when the program starts.
        Shell shell;
        if (*c.Option) {
            TIniFile ini(shell.ProfileFile(QStringLiteral("Pendrel.ini")));
            QDir().mkpath(shell.Profile);
            // All three buttons are written, exactly one of them True, so the outcome does not
            // depend on the default of a button left out.
            for (const char *key : {"rbwind", "rbmac", "rbunix"})
                ini.WriteString(QStringLiteral("runoptions"), QLatin1String(key) + QStringLiteral(".Checked"),
                                qstrcmp(key, c.Option) == 0 ? QStringLiteral("True") : QStringLiteral("False"));
        }
        shell.Start();
        shell.Trigger("templPHP");
        const QString file = shell.WorkFile(QStringLiteral("new.php"));
        shell.Prompts.Add(TScriptedAnswer::Choose({file}));
        shell.Trigger("actSaveAs");
        EXPECT_EQ(ReadBytes(file), c.Expected);
        EXPECT_EQ(shell.Main->SBPanels[3]->text(),
                  QLatin1String(qstrcmp(c.Option, "rbunix") == 0 ? "UNIX" : qstrcmp(c.Option, "rbmac") == 0 ? "MAC" : "WIN"));
        shell.Main->GetFrame(0)->SetModified(false);
        EXPECT_TRUE(shell.Exit());
    }
}

TEST(Documents, AMissingTemplateStillGivesANamedDocument)
{
    Shell shell;
    shell.Start();
    // Removed after the start, so the command finds the template missing at the moment it is used.
    QFile::remove(shell.ProfileFile(QStringLiteral("templ/sql.sql")));
    shell.Trigger("templSQL");
    ASSERT_EQ(shell.Main->GetFrameCount(), 2);
    EXPECT_EQ(shell.Active()->FUntitledName, QStringLiteral("Untitled-2"));
    EXPECT_EQ(shell.Main->windowTitle(), QStringLiteral("YJB PHP editor [Untitled-2]"));
    EXPECT_TRUE(shell.Text(shell.Active()).isEmpty());
    EXPECT_EQ(shell.Active()->EditorMaster->GetLines()->LineBreakStyle(), 1);
    // The missing file is reported in the status bar. No answer is queued, so a message box is not
    // expected here.
    EXPECT_TRUE(shell.Main->SBPanels[5]->text().contains(QStringLiteral("sql.sql")));
    EXPECT_TRUE(shell.Exit());
}

TEST(Documents, CommandLineOpensAFileReadOnlyAndEscapeExits)
{
    Shell shell;
    const QString file = shell.WorkFile(QStringLiteral("f.php"));
    WriteBytes(file, "<?php echo 1;\n");
    // A start option that would make a second document if it were used.
    QDir().mkpath(shell.Profile);
    // The object lives for this one statement and is gone before Start reads the file.
    TIniFile(shell.ProfileFile(QStringLiteral("Pendrel.ini")))
        .WriteString(QStringLiteral("runoptions"), QStringLiteral("rbnewhtml.Checked"), QStringLiteral("True"));
    shell.Start({file, QStringLiteral("R")});
    ASSERT_EQ(shell.Main->GetFrameCount(), 1);
    TEditorFrame *frame = shell.Active();
    EXPECT_EQ(frame->FFileName, file);
    EXPECT_TRUE(frame->EditorMaster->ReadOnly());
    // Typing into a read-only editor must neither change the text nor set the modified flag, or
    // the exit would ask about a change that does not exist.
    shell.Type(frame, QStringLiteral("x"));
    EXPECT_EQ(shell.Text(frame), QStringLiteral("<?php echo 1;\n"));
    EXPECT_FALSE(frame->GetModified());
    // Zero shows that no untitled document was made at any time, not even one that was closed
    // again before the count of frames was checked.
    EXPECT_EQ(shell.Main->UntitledCounter, 0);
    QTest::keyClick(shell.Main, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(shell.ClosedSignal);
}

TEST(Documents, CommandLineWithAMissingFileShowsTheErrorAndNoDocument)
{
    Shell shell;
    const QString file = shell.WorkFile(QStringLiteral("gone.php"));
    // Queued before Start, because the error already appears while the command line is handled.
    shell.Prompts << mrOk;
    shell.Start({file});
    ASSERT_EQ(shell.Prompts.Messages().size(), 1);
    EXPECT_TRUE(shell.Prompts.Messages()[0].contains(QStringLiteral("gone.php")));
    EXPECT_EQ(shell.Prompts.Records()[0].Type, mtError);
    // A missing file does not fall back to an untitled document; the window opens empty.
    EXPECT_EQ(shell.Main->GetFrameCount(), 0);
    EXPECT_TRUE(shell.Exit());
    // When no document is open at exit, no state file is written.
    EXPECT_FALSE(QFileInfo::exists(shell.ProfileFile(QStringLiteral("state.ini"))));
}

TEST(Documents, AnUnreadableFileLeavesTheUntitledDocumentUntouched)
{
    Shell shell;
    shell.Start();
    const QString before = shell.Text(shell.Active());
    // The first answer picks the folder in the open dialog, the second closes the error message.
    // The failed load must leave the existing document's name, text and place alone.
    shell.Prompts.Add(TScriptedAnswer::Choose({shell.Work})); // a folder cannot be opened
    shell.Prompts << mrOk;
    shell.Trigger("actOpen");
    EXPECT_EQ(shell.Main->GetFrameCount(), 1);
    EXPECT_TRUE(shell.Active()->IsUntitled());
    EXPECT_EQ(shell.Text(shell.Active()), before);
    EXPECT_EQ(shell.Prompts.Messages().size(), 1);
    EXPECT_TRUE(shell.Exit());
}
