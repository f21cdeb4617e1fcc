// The lexer library: lookup by extension, the menu model, the library file and one-lexer files,
// names given while loading, read errors, and walks over lexers that name each other.

#include "vxSyntAnalLibrary.h"

#include "FormWithMethods.h"
#include "vxSyntAnalDialogHooks.h"
#include "vxMemoStrings.h"
#include "vxSyntAnalResults.h"
#include "vxSyntAnalSubLexers.h"
#include "vxSyntAnalViews.h"

#include "AtomicFile.h"
#include "ComponentReader.h"
#include "ScriptedPrompts.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// The environment variable takes the place of the source directory fixed at build time, so the
// tests can run where the sources lie elsewhere. The built-in path serves only while the variable
// is unset; one that is set but empty gives a path starting at "/engine".
QString DataFile(const char *name)
{
    return qEnvironmentVariable("PENDREL_SOURCE_DIR", QStringLiteral(PENDREL_TEST_SOURCE_DIR)) + QStringLiteral("/engine/tests/data/") + QLatin1String(name);
}

// A form that holds a library, as the program's main form does.
struct LibraryFixture {
    // Declared before Library because the constructor passes its address on. The library belongs
    // to the form and goes away with it, so the fixture needs no destructor.
    TComponent Form;
    TSyntaxManager *Library;

    LibraryFixture() : Library(new TSyntaxManager(&Form))
    {
        Form.SetName(QStringLiteral("Form1"));
        Library->SetName(QStringLiteral("SyntaxManager1"));
    }

    // Lexers are numbered in the order of these calls. Many tests rely on that order for menu
    // tags, for lookup and for the sequence in the saved text.
    TLibSyntAnalyzer *Add(const char *LexerName, const char *Extentions = "", bool Internal = false)
    {
        TLibSyntAnalyzer *lexer = Library->AddAnalyzer();
        lexer->SetLexerName(QLatin1String(LexerName));
        lexer->SetExtentions(QLatin1String(Extentions));
        lexer->SetInternal(Internal);
        return lexer;
    }

    void LoadText(const QByteArray &Text)
    {
        // QBuffer ignores setData once it is open, so the data has to go in first.
        QBuffer buffer;
        buffer.setData(Text);
        buffer.open(QIODevice::ReadOnly);
        Library->LoadFromStream(buffer);
    }

    QByteArray SaveText()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        Library->SaveToStream(buffer);
        return buffer.data();
    }

    // These are component names such as "SyntAnal1", which the library gives out, not the
    // LexerName shown to the user.
    QStringList LexerNames() const
    {
        QStringList names;
        for (int i = 0; i < Library->AnalyzerCount(); ++i)
            names << Library->Analyzers(i)->Name();
        return names;
    }
};

// Turns the line ends of a literal into those of the file format, "end\n" into "end\r\n". The
// literal must not hold CRLF already, as "\r\n" would become "\r\r\n".
QByteArray Crlf(const char *text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

} // namespace

// ---- Lookup by extension ------------------------------------------------------------------------

TEST(SyntaxManager, FindAnalyzerByExtension)
{
    LibraryFixture f;
    // The internal lexer comes first and claims "php" too, so a lookup that failed to skip it
    // would return it in place of the visible one.
    f.Add("Hidden", "php", true);
    TLibSyntAnalyzer *php = f.Add("PHP", "htm php inc");
    f.Add("Other PHP", "php");
    TLibSyntAnalyzer *text = f.Add("Text", "  txt   log ");

    const struct {
        const char *FileName;
        TSyntAnalyzer *Expected;
    } cases[] = {
        {"index.PHP", php},             // ignoring case; the internal lexer is skipped; first wins
        {"/srv/www/a.b/page.inc", php}, // dots of folders do not count
        {"notes.log", text},            // runs of blanks between words
        {"archive.tar.htm", php},       // the part from the last dot
        {"Makefile", nullptr},          // no extension
        {"/srv/www.php/Makefile", nullptr},
        {"trailing.", nullptr},         // an empty extension matches no word
        {"style.css", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f.Library->FindAnalyzer(QLatin1String(c.FileName)), c.Expected) << c.FileName;
}

// ---- Menu model ---------------------------------------------------------------------------------

namespace {

// A menu item reduced to values that can be compared and printed. The raw Maker pointer becomes a
// yes or no, so the expected tables can be written before a library exists.
struct MenuLine {
    QString Caption;
    // For items of the library this is the index of the lexer, with -1 for plain text and -2 for a
    // separator. An item of another maker may use whatever number it likes.
    int Tag;
    bool Checked;
    bool Mine; // made by the library
    bool operator==(const MenuLine &o) const = default;
};

// GoogleTest uses this operator to print the lines when a comparison fails; without it the report
// would show raw bytes.
std::ostream &operator<<(std::ostream &os, const MenuLine &l)
{
    return os << '{' << l.Caption.toStdString() << ' ' << l.Tag << (l.Checked ? " checked" : "") << (l.Mine ? "" : " foreign") << '}';
}

std::vector<MenuLine> Lines(const TLexerMenuModel &menu, const TSyntaxManager *library)
{
    std::vector<MenuLine> lines;
    for (const TLexerMenuItem &item : menu.Items())
        lines.push_back({item.Caption, item.Tag, item.Checked, item.Maker == library});
    return lines;
}

} // namespace

// The library adds its items behind those already there: a separator if there are any, the plain
// text item and another separator if that text is not empty, then the lexers that are not
// internal. Tags keep the index in the library, so with a hidden lexer at 1 the entry for CSS
// still has tag 2.
TEST(SyntaxManager, MenuModelLayout)
{
    const QString plain = QStringLiteral("Plain Text");
    const struct {
        const char *Name;
        bool ForeignItem;      // the GUI put an item of its own in the menu first
        const char *PlainText; // MenuPlainText
        int Current;           // index of the current lexer, -1 none
        std::vector<MenuLine> Expected;
    } cases[] = {
        {"plain text and lexers", false, "Plain Text", -1,
         {{plain, -1, true, true}, {"-", -2, false, true}, {"PHP", 0, false, true}, {"CSS", 2, false, true}}},
        {"current lexer checked", false, "Plain Text", 2,
         {{plain, -1, false, true}, {"-", -2, false, true}, {"PHP", 0, false, true}, {"CSS", 2, true, true}}},
        {"no plain text, no other items: no separator", false, "", -1,
         {{"PHP", 0, false, true}, {"CSS", 2, false, true}}},
        {"other items first: a separator before the plain text", true, "Plain Text", 0,
         {{"Mine", 7, false, false}, {"-", -2, false, true}, {plain, -1, false, true}, {"-", -2, false, true},
          {"PHP", 0, true, true}, {"CSS", 2, false, true}}},
        {"other items, no plain text", true, "", -1,
         {{"Mine", 7, false, false}, {"-", -2, false, true}, {"PHP", 0, false, true}, {"CSS", 2, false, true}}},
        {"an internal current lexer checks nothing", false, "Plain Text", 1,
         {{plain, -1, false, true}, {"-", -2, false, true}, {"PHP", 0, false, true}, {"CSS", 2, false, true}}},
    };
    for (const auto &c : cases) {
        LibraryFixture f;
        f.Add("PHP", "php");
        f.Add("Hidden", "", true); // index 1, never listed
        f.Add("CSS", "css");
        TLexerMenuModel menu;
        // Added before the menu is handed to the library, because the layout depends on whether
        // something is already in it.
        if (c.ForeignItem)
            menu.Add({QStringLiteral("Mine"), 7, false, nullptr, nullptr});
        f.Library->SetMenuPlainText(QLatin1String(c.PlainText));
        // The current lexer is chosen before the menu is attached, so the check marks have to be
        // right from the first build and not just after a later change.
        f.Library->SetCurrentLexer(c.Current < 0 ? nullptr : f.Library->Analyzers(c.Current));
        f.Library->SetLexersMenu(&menu);
        EXPECT_EQ(Lines(menu, f.Library), c.Expected) << c.Name;

        // Rebuilding replaces the library's items and nothing else.
        f.Library->Changed();
        EXPECT_EQ(Lines(menu, f.Library), c.Expected) << c.Name << " (rebuilt)";
    }
}

TEST(SyntaxManager, MenuClicks)
{
    LibraryFixture f;
    TLibSyntAnalyzer *php = f.Add("PHP", "php");
    TLibSyntAnalyzer *css = f.Add("CSS", "css");
    TLexerMenuModel menu;
    f.Library->SetLexersMenu(&menu);
    int changes = 0;
    f.Library->OnLexerChanged = [&](QObject *Sender) {
        EXPECT_EQ(Sender, f.Library);
        ++changes;
    };
    // Finds the position of an item from its tag. The menu here is plain text, separator, PHP,
    // CSS, so tag 1 is found at position 3. The result is -1 if there is no such tag.
    auto indexOfTag = [&](int tag) {
        for (int i = 0; i < menu.Count(); ++i)
            if (menu.Item(i).Tag == tag)
                return i;
        return -1;
    };

    // The rows run against one library and build on each other: both the current lexer and the
    // count carry over from the row before.
    const struct {
        int Tag;
        TSyntAnalyzer *Current; // after the click
        int Changes;            // OnLexerChanged so far
    } clicks[] = {
        {1, css, 1},
        {-2, css, 1}, // the separator does nothing
        {0, php, 2},
        {-1, nullptr, 3},
        {-1, nullptr, 4}, // picking the same again still tells
    };
    for (const auto &c : clicks) {
        menu.Click(indexOfTag(c.Tag));
        EXPECT_EQ(f.Library->CurrentLexer(), c.Current) << "tag " << c.Tag;
        EXPECT_EQ(changes, c.Changes) << "tag " << c.Tag;
        // With no current lexer the tag looked for is -1, which is that of the plain text item, so
        // exactly one item is expected to be checked after each click. After the first click css
        // has index 1, and the item at position 3 is the one.
        const int checked = indexOfTag(c.Current ? f.Library->IndexOf(c.Current) : -1);
        for (int i = 0; i < menu.Count(); ++i)
            EXPECT_EQ(menu.Item(i).Checked, i == checked) << "tag " << c.Tag << " item " << i;
    }

    // Tags out of range select nothing.
    f.Library->LexerMenuClick(5);
    f.Library->LexerMenuClick(-3);
    EXPECT_EQ(changes, 4);
}

// Menu and library can go away in either order, and the one that stays must not keep pointers to
// the other. The first half destroys the menu first, the second half the library.
TEST(SyntaxManager, MenuForgottenWhenFreedAndLexerRemovalRebuildsIt)
{
    LibraryFixture f;
    f.Add("PHP", "php");
    TLibSyntAnalyzer *css = f.Add("CSS", "css");
    f.Add("JS", "js");
    {
        TLexerMenuModel menu;
        f.Library->SetLexersMenu(&menu);
        f.Library->SetCurrentLexer(css);
        delete css; // a freed lexer leaves the library, its menu item and the current lexer
        EXPECT_EQ(f.Library->CurrentLexer(), nullptr);
        // Left are plain text, separator, PHP and JS. JS moved up from index 2 to 1 in the
        // library, and its tag has to follow, or a click on it would pick nothing.
        ASSERT_EQ(menu.Count(), 4);
        EXPECT_EQ(menu.Item(3).Caption, QStringLiteral("JS"));
        EXPECT_EQ(menu.Item(3).Tag, 1);
        // With the current lexer freed there is none, which the menu shows as plain text.
        EXPECT_TRUE(menu.Item(0).Checked);
    }
    EXPECT_EQ(f.Library->LexersMenu(), nullptr);
    f.Library->Changed(); // no menu any more: nothing to do

    // A menu that outlives its library keeps only the items of others.
    TLexerMenuModel menu;
    menu.Add({QStringLiteral("Mine"), 7, false, nullptr, nullptr});
    {
        // This fixture ends with the block, and its library has to take its four items out of the
        // menu that lives on.
        LibraryFixture g;
        g.Add("PHP");
        g.Library->SetLexersMenu(&menu);
        EXPECT_EQ(menu.Count(), 5); // Mine, -, Plain Text, -, PHP
    }
    ASSERT_EQ(menu.Count(), 1);
    EXPECT_EQ(menu.Item(0).Caption, QStringLiteral("Mine"));
}

// After the move the menu reads plain text, separator, CSS, PHP. If only the captions had been
// swapped and not the tags, the click on CSS would select PHP.
TEST(SyntaxManager, MovingALexerRetagsItsMenuItem)
{
    LibraryFixture f;
    f.Add("PHP");
    TLibSyntAnalyzer *css = f.Add("CSS");
    TLexerMenuModel menu;
    f.Library->SetLexersMenu(&menu);
    f.Library->MoveAnalyzer(1, 0);
    menu.Click(2); // the first lexer item
    EXPECT_EQ(menu.Item(2).Caption, QStringLiteral("CSS"));
    EXPECT_EQ(f.Library->CurrentLexer(), css);
}

TEST(SyntaxManager, CustomizeRunsTheInstalledDialogAndNotifies)
{
    LibraryFixture f;
    TLexerMenuModel menu;
    f.Library->SetLexersMenu(&menu);
    int changes = 0;
    f.Library->OnChange = [&](QObject *) { ++changes; };
    EXPECT_FALSE(f.Library->Customize()) << "no dialog installed: nothing happens";
    EXPECT_EQ(changes, 0);

    // The dialog works on the library itself: whatever it did is notified, the menu included.
    TSyntaxManager *seen = nullptr;
    // The hooks are shared by the whole program, and this one captures local variables by
    // reference. It has to be reset before the test returns, or a later Customize call would reach
    // variables that no longer exist.
    LexerDialogHooks().CustomizeLibrary = [&](TSyntaxManager &Library) {
        seen = &Library;
        Library.AddAnalyzer()->SetLexerName(QStringLiteral("Added"));
    };
    EXPECT_TRUE(f.Library->Customize());
    LexerDialogHooks().CustomizeLibrary = nullptr;
    EXPECT_EQ(seen, f.Library);
    // The dialog both added and named a lexer, yet there is a single notification for the whole
    // visit.
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(menu.Count(), 3);
    EXPECT_EQ(menu.Item(2).Caption, QStringLiteral("Added"));
}

// ---- Library contents ---------------------------------------------------------------------------

TEST(SyntaxManager, AddMoveClearAndCurrentLexer)
{
    LibraryFixture f;
    EXPECT_FALSE(f.Library->Modified());
    EXPECT_EQ(f.Library->MenuPlainText(), QStringLiteral("Plain Text"));

    // Not a lexer at all, but it takes the name the second lexer would have got. Names have to be
    // unique among everything the form owns, so numbering goes on to 3.
    auto *taken = new TComponent(&f.Form);
    taken->SetName(QStringLiteral("SyntAnal2"));
    TLibSyntAnalyzer *a = f.Add("A");
    TLibSyntAnalyzer *b = f.Add("B");
    EXPECT_EQ(f.LexerNames(), (QStringList{"SyntAnal1", "SyntAnal3"})) << "names free in the owner";
    EXPECT_EQ(a->Owner(), &f.Form);
    EXPECT_EQ(a->Library(), f.Library);
    EXPECT_EQ(a->GetParentComponent(), f.Library);
    EXPECT_TRUE(f.Library->Modified());

    // Adding had already set the flag. It is cleared here so that the next check shows the effect
    // of the move alone.
    f.Library->SetModified(false);
    f.Library->MoveAnalyzer(1, 0);
    EXPECT_EQ(f.Library->Analyzers(0), b);
    EXPECT_TRUE(f.Library->Modified());
    // With two lexers the last valid position is 1.
    EXPECT_THROW(f.Library->MoveAnalyzer(0, 2), Exception);

    TSyntAnalyzer stranger;
    f.Library->SetCurrentLexer(a);
    f.Library->SetCurrentLexer(&stranger); // not of the library: ignored
    EXPECT_EQ(f.Library->CurrentLexer(), a);

    // A lexer given another parent leaves the library.
    TSyntaxManager other(&f.Form);
    // Giving the lexer a new parent is enough to move it: it leaves the list of the first library
    // and joins the other without a separate removal.
    b->SetParentComponent(&other);
    EXPECT_EQ(f.LexerNames(), QStringList{"SyntAnal1"});
    EXPECT_EQ(other.AnalyzerCount(), 1);
    // Without a parent the lexer is in no library but still exists, so the test deletes it itself;
    // clearing the library would not reach it.
    b->SetParentComponent(nullptr);
    EXPECT_EQ(other.AnalyzerCount(), 0);
    delete b;

    int changes = 0;
    f.Library->OnChange = [&](QObject *) { ++changes; };
    // QPointer becomes null when its object is destroyed, which lets the test see the deletion
    // without touching freed memory.
    QPointer<TLibSyntAnalyzer> guard(a);
    f.Library->Clear();
    EXPECT_TRUE(guard.isNull()) << "the library frees its lexers";
    EXPECT_EQ(f.Library->CurrentLexer(), nullptr);
    EXPECT_EQ(changes, 1);
}

TEST(SyntaxManager, FreedLibraryFreesItsLexers)
{
    TComponent form;
    auto *library = new TSyntaxManager(&form);
    QPointer<TLibSyntAnalyzer> a = library->AddAnalyzer();
    QPointer<TLibSyntAnalyzer> b = library->AddAnalyzer();
    // The two lexers name each other, so whichever is freed first is still referred to by the one
    // that remains. Freeing the library has to cope with that in both directions.
    a->SubAnalyzers()->Add()->SetSyntAnalyzer(b);
    b->SubAnalyzers()->Add()->SetSyntAnalyzer(a);
    delete library;
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());

    // A library without an owner owns its lexers itself.
    TSyntaxManager alone;
    EXPECT_EQ(alone.AddAnalyzer()->Owner(), &alone);
}

// ---- Library file -------------------------------------------------------------------------------

TEST(SyntaxManagerFile, FixtureRoundTripsByteForByte)
{
    const QByteArray fixture = platform::ReadWholeFile(DataFile("library.lxl"));
    LibraryFixture f;
    TLexerMenuModel menu;
    f.Library->SetLexersMenu(&menu);
    f.Library->SetMenuPlainText(QStringLiteral("No highlighting"));
    // Set beforehand so that the cleared flag after the load is the work of the load and not the
    // initial state.
    f.Library->SetModified(true);
    // No answers are prepared, so a question asked while reading would show up in the records as
    // an error in the fixture or the reader.
    TScriptedPrompts prompts;
    platform::TPromptsGuard guard(prompts);

    f.LoadText(fixture);
    EXPECT_TRUE(prompts.Records().empty()) << prompts.Messages().join(u'\n').toStdString();
    EXPECT_TRUE(f.Library->LastLoadComplete());
    EXPECT_FALSE(f.Library->Modified());
    EXPECT_EQ(f.Library->Name(), QStringLiteral("SyntaxManager1"));
    EXPECT_EQ(f.Library->LexersMenu(), &menu) << "loading keeps the form's settings";
    EXPECT_EQ(f.Library->MenuPlainText(), QStringLiteral("No highlighting"));

    // Order of lexers and rules, a forward sub-lexer reference, text with a line break, non-ASCII.
    ASSERT_EQ(f.LexerNames(), (QStringList{"SyntAnal1", "SyntAnal2"}));
    TLibSyntAnalyzer *php = f.Library->Analyzers(0);
    TLibSyntAnalyzer *html = f.Library->Analyzers(1);
    EXPECT_EQ(php->LexerName(), QStringLiteral("PHP"));
    EXPECT_TRUE(html->Internal());
    // The PHP lexer stands first and names a lexer that comes after it in the file, so such a name
    // can only be resolved once the later lexer has been read.
    EXPECT_EQ(php->SubAnalyzers()->GetItems(0)->SyntAnalyzer(), html);
    ASSERT_EQ(php->TokenRules()->Count(), 2);
    // Ten letters taken 13 times make 130 characters, which shows that a long value comes back
    // complete.
    EXPECT_EQ(php->TokenRules()->GetItems(0)->Expression(), QString(QStringLiteral("abcdefghij").repeated(13)));
    EXPECT_EQ(php->TokenRules()->GetItems(1)->Expression(), QStringLiteral("/\\*\r\n\\*/"));
    EXPECT_EQ(php->TokenRules()->GetItems(1)->Style(), php->Formats()->GetItems(2));
    EXPECT_EQ(php->Formats()->GetItems(2)->DisplayName(), QStringLiteral(u"Ko\u00F6mmentar \u00E9t\u00E9"));
    ASSERT_EQ(php->BlockRules()->Count(), 2);
    EXPECT_EQ(php->BlockRules()->GetItems(0)->BlockEndCond(), php->BlockRules()->GetItems(1));
    EXPECT_EQ(php->BlockRules()->GetItems(0)->ConditionList()->Count(), 2);
    EXPECT_EQ(html->TokenRules()->Count(), 0);
    EXPECT_EQ(html->Formats()->Count(), 0) << "the file's styles replace the default one";
    // The default style that this pointed to is gone with the replaced list, so the reference has
    // to be null and not point at a freed style.
    EXPECT_EQ(html->MarkedBlock(), nullptr);
    EXPECT_EQ(php->MarkedBlock(), php->Formats()->GetItems(0));
    EXPECT_EQ(php->CurrentLine(), php->Formats()->GetItems(1));
    EXPECT_EQ(php->CollapseStyle(), php->Formats()->GetItems(2));
    EXPECT_EQ(php->BlockRules()->GetItems(0)->TreeGroupStyle(), QStringLiteral("Marked block"));
    EXPECT_EQ(php->TokenTypeNames()->Count(), 11);
    EXPECT_EQ(php->Gramma()->GetGramma(), QStringLiteral("Call = <Identifier> \"(\" ;\r\nSkip = <Comment> ;"));
    EXPECT_EQ(php->SampleText()->Get(1), QStringLiteral(u"/* \u00F6ffnen */"));
    EXPECT_EQ(php->LineComment(), QStringLiteral("//"));
    EXPECT_EQ(php->FullRefreshSize(), 4096);
    EXPECT_TRUE(php->RestartFromLineStart());

    const QByteArray saved = f.SaveText();
    // Compared as std::string so that a failure is printed as readable text. Equality of the bytes
    // also fixes the order of properties, the line ends and which defaults are left out.
    EXPECT_EQ(saved.toStdString(), fixture.toStdString());
    // The menu, its plain text caption and the event handlers are settings of the form that holds
    // the library. They were set before the load and must not leak into a file that other forms
    // may read.
    EXPECT_FALSE(saved.contains("MenuPlainText"));
    EXPECT_FALSE(saved.contains("LexersMenu"));
    EXPECT_FALSE(saved.contains("OnChange"));
    EXPECT_FALSE(saved.contains("OnLexerChanged"));
}

TEST(SyntaxManagerFile, FilesAreReplacedWholeAndMissingFilesRaise)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("123.lxl"));
    LibraryFixture f;
    f.Add("PHP", "php");
    f.Add("CSS", "css");
    f.Library->SaveToFile(path);
    EXPECT_FALSE(f.Library->Modified());

    LibraryFixture g;
    // A lexer that is not in the file, to show that loading does not merely add to what is there.
    g.Add("Stale");
    g.Library->LoadFromFile(path);
    EXPECT_EQ(g.LexerNames(), (QStringList{"SyntAnal1", "SyntAnal2"})) << "loading replaces the lexers";
    EXPECT_TRUE(g.Library->LastLoadComplete());

    // A file that is not there raises and leaves the library as it is, marked as not loaded whole.
    EXPECT_THROW(g.Library->LoadFromFile(dir.filePath(QStringLiteral("missing.lxl"))), Exception);
    EXPECT_EQ(g.Library->AnalyzerCount(), 2);
    // The flag speaks of the last attempt and not of the contents, so it turns false even though
    // the two lexers from the earlier load are still there.
    EXPECT_FALSE(g.Library->LastLoadComplete());

    // Saving where no file can be made raises.
    EXPECT_THROW(f.Library->SaveToFile(dir.filePath(QStringLiteral("no/such/dir/x.lxl"))), Exception);

    // A save over the file that fails half-way (the file size limit stops the write, for root
    // too) raises and leaves the old file whole, with no temporary file beside it.
    const QByteArray before = platform::ReadWholeFile(path);
    // Makes the new text longer than the old file. The limit set below equals the old size, so the
    // write gets under way and then fails part of the way through.
    for (int i = 0; i < 20; ++i)
        f.Add("More");
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored the write returns an error instead, and that error is what the save has to
    // turn into an exception.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so a process without special
    // rights can raise the soft one again afterwards.
    small.rlim_cur = rlim_t(before.size());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // An EXPECT and not an ASSERT: the limit holds for the whole process, so the lines that
    // restore it have to run even if this check fails.
    EXPECT_THROW(f.Library->SaveToFile(path), Exception);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(platform::ReadWholeFile(path), before);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be seen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"123.lxl"});
}

// The form already holds the name that the file gives to its first lexer. That lexer then gets a
// name made from its class, and as number 1 is taken too, it becomes "LibSyntAnalyzer2". The
// second lexer keeps the name from the file.
TEST(SyntaxManagerFile, TakenNamesAndTheLibrarysOwnName)
{
    LibraryFixture f;
    auto *taken = new TComponent(&f.Form);
    taken->SetName(QStringLiteral("SyntAnal1"));
    auto *taken2 = new TComponent(&f.Form);
    taken2->SetName(QStringLiteral("LibSyntAnalyzer1"));
    f.LoadText(Crlf("object OtherName: TSyntaxManager\n"
                    "  object SyntAnal1: TLibSyntAnalyzer\n"
                    "    LexerName = 'A'\n"
                    "  end\n"
                    "  object SyntAnal2: TLibSyntAnalyzer\n"
                    "    LexerName = 'B'\n"
                    "    SubAnalyzers = <\n"
                    "      item\n"
                    "        SyntAnalyzer = LibSyntAnalyzer2\n"
                    "      end>\n"
                    "  end\n"
                    "end\n"));
    EXPECT_EQ(f.Library->Name(), QStringLiteral("SyntaxManager1")) << "the file's name is not applied";
    EXPECT_EQ(f.LexerNames(), (QStringList{"LibSyntAnalyzer2", "SyntAnal2"}));
    // The file's reference uses the name that the first lexer received during the load, not the
    // one written in its header. References are therefore matched against the names the lexers
    // really have.
    EXPECT_EQ(f.Library->Analyzers(1)->SubAnalyzers()->GetItems(0)->SyntAnalyzer(), f.Library->Analyzers(0));
}

// A library handed to the user with a huge number of styles reads in one pass (asking each new
// style whether its name was taken once walked all the styles before it). The names a file
// gives win over the default names, a name given twice keeps the first, and the default names
// still take the first free number.
TEST(SyntaxManagerFile, AHugeNumberOfStylesLoads)
{
    // Large enough that work growing with the square of the count would be noticed, and even, so
    // that the names below come in pairs.
    constexpr int count = 60000;
    QByteArray text = "object SyntaxManager1: TSyntaxManager\n  object SyntAnal1: TLibSyntAnalyzer\n    Formats = <";
    for (int i = count; i >= 1; --i) {
        text += "\n      item\n        DisplayName = 'Style ";
        // An even i gives its own number and an odd i the next one: 60000 and 59999 both give
        // "Style 60000", 2 and 1 both give "Style 2". Counting down, each even name is thus given
        // to two neighbours, and the second of them is refused.
        text += QByteArray::number(i % 2 == 0 ? i : i / 2 * 2 + 2); // "Style 2", "Style 2", "Style 4", ...
        text += "'\n      end";
    }
    text += ">\n  end\nend\n";
    LibraryFixture f;
    f.LoadText(Crlf(text.constData()));
    ASSERT_EQ(f.Library->AnalyzerCount(), 1);
    TSyntCollection *formats = f.Library->Analyzers(0)->Formats();
    ASSERT_EQ(formats->Count(), count);
    QSet<QString> names;
    for (int i = 0; i < count; ++i)
        names.insert(formats->GetItems(i)->DisplayName());
    EXPECT_EQ(names.size(), count) << "every style keeps a name of its own";
    EXPECT_EQ(formats->GetItems(0)->DisplayName(), QStringLiteral("Style %1").arg(count));
    // The odd numbers were never given: the styles whose name was refused keep a default one.
    EXPECT_EQ(formats->GetItems(1)->DisplayName(), QStringLiteral("Style 1"));
    // The style before this one was given "Style 59998" first, so this one is refused that name
    // and keeps its default. "Style 1" is already held by the item at index 1, which makes 2 the
    // first free number.
    EXPECT_EQ(formats->GetItems(3)->DisplayName(), QStringLiteral("Style 2"));
    // Default names grow upwards while given names come down, and they meet at index 40000: the
    // given "Style 20000" is by then held as a default name. From there on both styles of a pair
    // keep a default and fill the remaining odd numbers, 20001, 20003 and so on up to 59999 for
    // the last one.
    EXPECT_EQ(formats->GetItems(count - 1)->DisplayName(), QStringLiteral("Style %1").arg(count - 1));
    // A freed name is the first free one again.
    formats->GetItems(0)->SetDisplayName(QStringLiteral("Renamed"));
    // The 60000 styles held exactly the numbers 1 to 60000, so after the rename the only gap is at
    // 60000.
    EXPECT_EQ(formats->Add()->DisplayName(), QStringLiteral("Style %1").arg(count));
}

TEST(SyntaxManagerFile, OneLexerFileReadIntoALibraryLexer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("php.lcf"));
    LibraryFixture f;
    TLibSyntAnalyzer *source = f.Add("PHP", "php inc");
    source->TokenRules()->Add()->SetExpression(QStringLiteral("\\d+"));
    source->SaveToFile(path);
    // A file with one lexer has the lexer itself as its outermost object, with no library around
    // it.
    EXPECT_TRUE(platform::ReadWholeFile(path).startsWith("object SyntAnal1: TLibSyntAnalyzer\r\n"));

    // This lexer has a name, a library and contents of its own. Loading replaces the contents,
    // while the name and the place in the library stay.
    TLibSyntAnalyzer *target = f.Add("Empty");
    target->LoadFromFile(path);
    EXPECT_EQ(target->Name(), QStringLiteral("SyntAnal2")) << "a lexer keeps its own name";
    EXPECT_EQ(target->Library(), f.Library);
    EXPECT_EQ(target->LexerName(), QStringLiteral("PHP"));
    EXPECT_EQ(target->TokenRules()->Count(), 1);

    // A missing file raises and is not reported in a box.
    TScriptedPrompts prompts;
    // With no answers prepared, the empty records below show that a file that cannot be opened is
    // passed to the caller as an exception alone, unlike an error found while reading.
    platform::TPromptsGuard guard(prompts);
    EXPECT_THROW(target->LoadFromFile(dir.filePath(QStringLiteral("none.lcf"))), Exception);
    EXPECT_TRUE(prompts.Records().empty());
}

// ---- Read errors --------------------------------------------------------------------------------

namespace {

// The first unknown property holds a collection within a collection, so skipping it means finding
// the matching end and reading on at LexerName. The second stands between two known properties of
// the other lexer, so Extentions shows whether reading went on after it.
const char *const kTwoLexersFirstFaulty = "object SyntaxManager1: TSyntaxManager\n"
                                          "  object SyntAnal1: TLibSyntAnalyzer\n"
                                          "    Bogus = <\n"
                                          "      item\n"
                                          "        Inner = <\n"
                                          "          item\n"
                                          "            Deeper = 1\n"
                                          "          end>\n"
                                          "      end>\n"
                                          "    LexerName = 'A'\n"
                                          "  end\n"
                                          "  object SyntAnal2: TLibSyntAnalyzer\n"
                                          "    LexerName = 'B'\n"
                                          "    Bogus2 = 1\n"
                                          "    Extentions = 'b'\n"
                                          "  end\n"
                                          "end\n";

} // namespace

// Each row answers the questions differently and checks what is left. Yes skips one value, All
// skips this and later ones without asking again, No ends the load with an exception. After No the
// lexer being read is removed, while one read to its end stays: with Yes and then No, SyntAnal1
// remains and SyntAnal2 is gone.
TEST(SyntaxManagerFile, ReadErrorsArePrefixedAndAnswered)
{
    const struct {
        const char *Name;
        std::vector<TModalResult> Answers;
        int Prompts;              // questions asked
        bool Raises;
        QStringList Lexers;       // after the load
        QString SecondExtentions; // of the second lexer when there is one
        // False in all the rows: a load that skipped something counts as incomplete even when the
        // user agreed to it and nothing was raised.
        bool Complete;
    } cases[] = {
        {"Yes, Yes: both values skipped, also a nested collection", {mrYes, mrYes}, 2, false,
         {"SyntAnal1", "SyntAnal2"}, "b", false},
        {"All: no further question in this load", {mrAll}, 1, false, {"SyntAnal1", "SyntAnal2"}, "b", false},
        {"Yes then No: the lexer read whole stays", {mrYes, mrNo}, 2, true, {"SyntAnal1"}, "", false},
        {"No at once: nothing stays", {mrNo}, 1, true, {}, "", false},
    };
    for (const auto &c : cases) {
        LibraryFixture f;
        TScriptedPrompts prompts;
        // The answers are used up in the order of the questions, so a row needs one for each
        // question it expects.
        for (TModalResult answer : c.Answers)
            prompts << answer;
        platform::TPromptsGuard guard(prompts);
        int changes = 0;
        f.Library->OnChange = [&](QObject *) { ++changes; };
        if (c.Raises) {
            EXPECT_THROW(f.LoadText(Crlf(kTwoLexersFirstFaulty)), platform::EReadError) << c.Name;
        } else {
            EXPECT_NO_THROW(f.LoadText(Crlf(kTwoLexersFirstFaulty))) << c.Name;
        }

        const QStringList messages = prompts.Messages();
        // An ASSERT, because the checks below index into the messages and would read past the end
        // of an empty list.
        ASSERT_EQ(messages.size(), c.Prompts) << c.Name;
        EXPECT_TRUE(prompts.Problems().isEmpty()) << c.Name;
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Error in lexer: SyntAnal1. "))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("Bogus"))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].endsWith(QStringLiteral("\nIgnore this error?"))) << messages[0].toStdString();
        EXPECT_EQ(prompts.Records()[0].Buttons, TMsgDlgButtons(mbYes | mbNo | mbAll));
        if (c.Prompts > 1) {
            EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Error in lexer: SyntAnal2. "))) << messages[1].toStdString();
        }

        EXPECT_EQ(f.LexerNames(), c.Lexers) << c.Name;
        if (c.Lexers.size() > 1) {
            EXPECT_EQ(f.Library->Analyzers(1)->Extentions(), c.SecondExtentions) << c.Name;
        }
        if (!c.Lexers.isEmpty()) {
            EXPECT_EQ(f.Library->Analyzers(0)->LexerName(), QStringLiteral("A")) << c.Name << ": read on after the skipped value";
        }
        EXPECT_EQ(f.Library->LastLoadComplete(), c.Complete) << c.Name;
        // The notification comes once per load, also when the load raises, so that a menu does not
        // go on listing lexers that have been replaced.
        EXPECT_EQ(changes, 1) << c.Name << ": the menu follows what was read";
    }
}

// The prefix names the lexer being read. Here the unknown property belongs to the library itself
// and no lexer has begun, so the message starts with the error.
TEST(SyntaxManagerFile, ErrorBeforeAnyLexerHasNoPrefix)
{
    LibraryFixture f;
    TScriptedPrompts prompts{TScriptedAnswer::Button(mrYes)};
    platform::TPromptsGuard guard(prompts);
    f.LoadText(Crlf("object SyntaxManager1: TSyntaxManager\n  Bogus = 1\nend\n"));
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_TRUE(prompts.Messages()[0].startsWith(QStringLiteral("Error reading"))) << prompts.Messages()[0].toStdString();
}

TEST(SyntaxManagerFile, LibraryLexerThatFailsToLoadIsReported)
{
    LibraryFixture f;
    TLibSyntAnalyzer *lexer = f.Add("Old name", "old");
    // Two prompts are expected: the question whether to ignore the error, answered No, and then
    // the box that reports the failed load.
    TScriptedPrompts prompts{TScriptedAnswer::Button(mrNo), TScriptedAnswer::Button(mrOk)};
    platform::TPromptsGuard guard(prompts);
    QBuffer buffer;
    buffer.setData(Crlf("object X: TLibSyntAnalyzer\n"
                        "  LexerName = 'New name'\n"
                        "  Bogus = 1\n"
                        "  Extentions = 'new'\n"
                        "end\n"));
    buffer.open(QIODevice::ReadOnly);
    // A lexer in a library reports the failure in a box and does not pass the exception on,
    // whereas loading the library raises after the same answer.
    EXPECT_NO_THROW(lexer->LoadFromStream(buffer));

    ASSERT_EQ(prompts.Records().size(), 2u);
    const TPromptRecord &box = prompts.Records()[1];
    EXPECT_EQ(box.Caption, QStringLiteral("Lexer loading error"));
    EXPECT_EQ(box.Type, mtError);
    // LexerName stands before the fault in the file, so it has been applied by the time the box is
    // put together, and the box shows the new name.
    EXPECT_TRUE(box.Text.startsWith(QStringLiteral("Error occurs during loading lexer \"New name\". Error:\n"))) << box.Text.toStdString();
    EXPECT_TRUE(box.Text.contains(QStringLiteral("Bogus"))) << box.Text.toStdString();
    EXPECT_TRUE(prompts.Problems().isEmpty());
    // The lexer stays as far as it was read, in its library, with its name.
    EXPECT_EQ(lexer->Extentions(), QStringLiteral("old"));
    EXPECT_EQ(lexer->Library(), f.Library);
    EXPECT_EQ(lexer->Name(), QStringLiteral("SyntAnal1"));
}

// An unknown property can be skipped, but text that breaks the format gives no place to read on
// from. Such errors raise at once without a question, and the load is marked as incomplete.
TEST(SyntaxManagerFile, SyntaxErrorsStopTheLoad)
{
    const char *const broken[] = {
        "object SyntaxManager1: TSyntaxManager\n  object SyntAnal1: TLibSyntAnalyzer\n",  // no end
        "object SyntaxManager1: TSyntaxManager\n  object SyntAnal1: TLibSyntAnalyzer\n    LexerName = 'x\n  end\nend\n",
        "",
        "garbage",
    };
    for (const char *text : broken) {
        LibraryFixture f;
        f.Add("Kept");
        TScriptedPrompts prompts;
        platform::TPromptsGuard guard(prompts);
        EXPECT_THROW(f.LoadText(Crlf(text)), Exception) << text;
        EXPECT_FALSE(f.Library->LastLoadComplete()) << text;
        EXPECT_TRUE(prompts.Records().empty()) << text;
    }
}

// ---- Stream functions ---------------------------------------------------------------------------

TEST(SyntAnalStreams, ComponentsWithAndWithoutOwner)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lexer.lcf"));
    TComponent form;
    form.SetName(QStringLiteral("Form1"));
    auto *lexer = new TSyntAnalyzer(&form);
    lexer->SetName(QStringLiteral("Lexer1"));
    lexer->SetLexerName(QStringLiteral("One"));
    SaveComponentToFile(lexer, path);

    // This lexer has no owner and no name, and still takes the contents written by one that had
    // both.
    TSyntAnalyzer alone;
    LoadComponentFromFile(&alone, path);
    EXPECT_EQ(alone.LexerName(), QStringLiteral("One"));

    // Without a handler the first read error stops; with one, it decides.
    QBuffer faulty;
    faulty.setData(Crlf("object Lexer1: TSyntAnalyzer\n  Bogus = 1\n  LexerName = 'Two'\nend\n"));
    faulty.open(QIODevice::ReadOnly);
    EXPECT_THROW(LoadComponentFromStream(&alone, faulty), platform::EReadError);
    // The failed attempt has moved the read position, so the same bytes have to be read from the
    // start again.
    faulty.seek(0);
    QStringList seen;
    // Setting Handled skips the faulty property and lets the reader go on, which is why the
    // LexerName after it arrives this time.
    LoadComponentFromStream(&alone, faulty, [&](const QString &Message, bool &Handled) {
        seen << Message;
        Handled = true;
    });
    EXPECT_EQ(seen.size(), 1);
    EXPECT_EQ(alone.LexerName(), QStringLiteral("Two"));

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    SaveComponentToStream(&alone, out);
    EXPECT_TRUE(out.data().startsWith("object TSyntAnalyzer\r\n") || out.data().startsWith("object "));
    EXPECT_THROW(LoadComponentFromFile(&alone, dir.filePath(QStringLiteral("none"))), Exception);
}

// ---- Lexers that name each other ----------------------------------------------------------------

TEST(SyntaxManager, CyclesOfSubLexersTerminate)
{
    // Links between lexers may form circles, here A with B, and Self with itself. Each walk over
    // them has to remember where it has been.
    LibraryFixture f;
    TLibSyntAnalyzer *a = f.Add("A");
    TLibSyntAnalyzer *b = f.Add("B");
    TLibSyntAnalyzer *self = f.Add("Self");
    a->SubAnalyzers()->Add()->SetSyntAnalyzer(b);
    b->SubAnalyzers()->Add()->SetSyntAnalyzer(a);
    self->SubAnalyzers()->Add()->SetSyntAnalyzer(self);

    // There is little to compare for the resets and updates: the point is that the calls return,
    // as a walk that lost track of the circle would never end.
    for (TSyntAnalyzer *lexer : {static_cast<TSyntAnalyzer *>(a), static_cast<TSyntAnalyzer *>(b), static_cast<TSyntAnalyzer *>(self)}) {
        EXPECT_TRUE(lexer->CanDeferBlocks()) << lexer->LexerName().toStdString();
        lexer->ResetClients();
        lexer->UpdateClients();
    }
    // A state change in B stops both from deferring.
    b->BlockRules()->Add()->SetStatesAdd(1);
    EXPECT_FALSE(a->CanDeferBlocks());
    EXPECT_FALSE(b->Deferred());

    // The same cycle read from a file.
    const QByteArray text = f.SaveText();
    LibraryFixture g;
    g.LoadText(text);
    ASSERT_EQ(g.Library->AnalyzerCount(), 3);
    EXPECT_EQ(g.Library->Analyzers(0)->SubAnalyzers()->GetItems(0)->SyntAnalyzer(), g.Library->Analyzers(1));
    EXPECT_EQ(g.Library->Analyzers(1)->SubAnalyzers()->GetItems(0)->SyntAnalyzer(), g.Library->Analyzers(0));
    // The result depends on the rules of another lexer, so it has to be right after a load in
    // which A was read before B.
    EXPECT_FALSE(g.Library->Analyzers(0)->Deferred());
    EXPECT_EQ(g.SaveText(), text);
}

namespace {

// A view that counts what its document's analysis tells it.
class TCountingView : public IvxSyntClient {
public:
    int FormatChanges = 0;
    void FormatChanged() override { ++FormatChanges; }
    void Finished() override {}
};

// Results of a document that count how often their lexer clears them.
class TCountingResults : public TParserResults {
public:
    // The base class is constructed before FLines. The callback hands out only the address of the
    // lines, so the base constructor must not read from them yet.
    explicit TCountingResults(TSyntAnalyzer *Lexer, TCountingView *View)
        : TParserResults(Lexer, View, [this] { return &FLines; })
    {
    }
    int Clears = 0;
    // Counts the call and then does the real clearing, so the class still behaves as ordinary
    // results. Calls made from within the base constructor do not reach this override and are not
    // counted.
    void Clear() override
    {
        ++Clears;
        TParserResults::Clear();
    }

private:
    TSyntMemoStrings FLines;
};

} // namespace

// A reset goes from a lexer to the lexers that use it, and on to their users. From Shared it
// reaches Left and Right, and Top by both of them, yet Top may be cleared only once. Since Shared
// uses Top again, starting anywhere in the ring reaches all four, while Self stays apart.
TEST(SyntaxManager, ResetReachesEveryUserOfALexerOncePerCall)
{
    // Top uses Left and Right, both use Shared, which uses Top again; Self names itself.
    LibraryFixture f;
    TLibSyntAnalyzer *top = f.Add("Top");
    TLibSyntAnalyzer *left = f.Add("Left");
    TLibSyntAnalyzer *right = f.Add("Right");
    TLibSyntAnalyzer *shared = f.Add("Shared");
    TLibSyntAnalyzer *self = f.Add("Self");
    top->SubAnalyzers()->Add()->SetSyntAnalyzer(left);
    top->SubAnalyzers()->Add()->SetSyntAnalyzer(right);
    left->SubAnalyzers()->Add()->SetSyntAnalyzer(shared);
    right->SubAnalyzers()->Add()->SetSyntAnalyzer(shared);
    shared->SubAnalyzers()->Add()->SetSyntAnalyzer(top);
    self->SubAnalyzers()->Add()->SetSyntAnalyzer(self);

    // Sized once and never grown, because the results keep pointers to its elements. It is
    // declared before them and so is destroyed after them.
    std::vector<TCountingView> views(f.Library->AnalyzerCount());
    std::vector<std::unique_ptr<TCountingResults>> clients;
    // One client for each lexer in library order, which is the order of the numbers in the
    // expected rows.
    for (int i = 0; i < f.Library->AnalyzerCount(); ++i)
        clients.push_back(std::make_unique<TCountingResults>(f.Library->Analyzers(i), &views[i]));
    // Returns the counts and sets them back to zero, so each call tells what happened since the
    // one before.
    auto clears = [&] {
        std::vector<int> counts;
        for (auto &c : clients) {
            counts.push_back(c->Clears);
            c->Clears = 0;
        }
        return counts;
    };
    auto formatChanges = [&] {
        std::vector<int> counts;
        for (TCountingView &v : views) {
            counts.push_back(v.FormatChanges);
            v.FormatChanges = 0;
        }
        return counts;
    };

    const struct {
        TSyntAnalyzer *Lexer;
        std::vector<int> Expected; // clears of Top, Left, Right, Shared, Self
    } cases[] = {
        {shared, {1, 1, 1, 1, 0}},
        {top, {1, 1, 1, 1, 0}}, // round the cycle back to Top: still once
        {left, {1, 1, 1, 1, 0}},
        {self, {0, 0, 0, 0, 1}},
    };
    for (const auto &c : cases) {
        // The results are thrown away here: the calls only clear what building the fixture or the
        // previous row has left in the counters.
        clears();
        formatChanges();
        c.Lexer->ResetClients();
        EXPECT_EQ(clears(), c.Expected) << c.Lexer->LexerName().toStdString();
        EXPECT_EQ(formatChanges(), c.Expected) << c.Lexer->LexerName().toStdString() << ": reset tells the views too";
        // An update takes the same path to the users as a reset and tells the views, but the
        // analyses stay as they are.
        c.Lexer->UpdateClients();
        EXPECT_EQ(formatChanges(), c.Expected) << c.Lexer->LexerName().toStdString();
        EXPECT_EQ(clears(), std::vector<int>(5, 0)) << "updating keeps the analyses";
        EXPECT_TRUE(c.Lexer->CanDeferBlocks());
    }
}

// ---- References inside a library lexer ----------------------------------------------------------

TEST(SyntaxManager, DeletedStylesAndRulesLeaveNoReferences)
{
    LibraryFixture f;
    TLibSyntAnalyzer *lexer = f.Add("PHP");
    TSyntaxFormat *remark = lexer->Formats()->Add();
    remark->SetDisplayName(QStringLiteral("Remark"));
    TTokenRule *token = lexer->TokenRules()->Add();
    token->SetStyleName(QStringLiteral("Remark"));
    TTagBlockCondition *begin = lexer->BlockRules()->Add();
    begin->SetDisplayName(QStringLiteral("Begin"));
    begin->SetTreeItemStyle(QStringLiteral("Remark"));
    TTagBlockCondition *end = lexer->BlockRules()->Add();
    end->SetDisplayName(QStringLiteral("End"));
    begin->SetBlockEndName(QStringLiteral("End"));
    lexer->SetCurrentLineStyle(QStringLiteral("Remark"));
    // These checks make sure that the references exist before the deletion, as otherwise the null
    // results further down would prove nothing.
    ASSERT_EQ(token->Style(), remark);
    ASSERT_EQ(begin->TreeItemStyleObj(), remark);
    ASSERT_EQ(lexer->CurrentLine(), remark);
    ASSERT_EQ(begin->BlockEndCond(), end);

    // One deletion has to clear references of three kinds: in a token rule, in a block rule and in
    // the lexer itself.
    lexer->Formats()->Delete(remark->Index());
    EXPECT_EQ(token->Style(), nullptr);
    EXPECT_EQ(begin->TreeItemStyleObj(), nullptr);
    EXPECT_EQ(lexer->CurrentLine(), nullptr);
    EXPECT_EQ(lexer->CurrentLineStyle(), QString());

    // The same rule holds for block rules that name each other: with the end rule gone, neither
    // the pointer nor the name may remain.
    lexer->BlockRules()->Delete(end->Index());
    EXPECT_EQ(begin->BlockEndCond(), nullptr);
    EXPECT_EQ(begin->BlockEndName(), QString());

    // The library file then carries none of them.
    const QByteArray text = f.SaveText();
    // The name is searched for in the whole text, which covers the style itself and whatever still
    // refers to it.
    EXPECT_FALSE(text.contains("Remark")) << text.toStdString();
    EXPECT_FALSE(text.contains("BlockEnd")) << text.toStdString();
}

TEST(SyntaxManager, TheStylesDialogWorksOnACopyTheLexerDialogOnTheLexer)
{
    LibraryFixture f;
    TLibSyntAnalyzer *php = f.Add("PHP", "php");
    TLibSyntAnalyzer *html = f.Add("HTML", "htm");
    php->SubAnalyzers()->Add()->SetSyntAnalyzer(html);
    TTagBlockCondition *begin = php->BlockRules()->Add();
    begin->SetDisplayName(QStringLiteral("Begin"));
    TTagBlockCondition *end = php->BlockRules()->Add();
    end->SetDisplayName(QStringLiteral("End"));
    begin->SetBlockEndName(QStringLiteral("End"));
    // Taken before a dialog has run, as the state that Cancel, and later the lexer dialog, must
    // leave unchanged.
    const QByteArray before = f.SaveText();

    // A row pairs the method that opens a dialog with the hook it runs, both as member pointers,
    // so the loop below serves each row without a branch.
    struct Case {
        const char *Name;
        bool (TSyntAnalyzer::*Open)();
        std::function<bool(TSyntAnalyzer &Copy)> TLexerDialogHooks::*Hook;
        bool Ok;
    } cases[] = {
        {"styles, Cancel", &TSyntAnalyzer::CustomizeStyles, &TLexerDialogHooks::CustomizeStyles, false},
        {"styles, OK", &TSyntAnalyzer::CustomizeStyles, &TLexerDialogHooks::CustomizeStyles, true},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE((php->*c.Open)()) << c.Name << ": no dialog installed";
        TSyntAnalyzer *seen = nullptr;
        LexerDialogHooks().*c.Hook = [&](TSyntAnalyzer &Copy) {
            seen = &Copy;
            // Checked while the dialog has the copy: references between its rules must stay within
            // the copy, while the link to the other lexer leads to the real one.
            EXPECT_EQ(Copy.BlockRules()->GetItems(0)->BlockEndCond(), Copy.BlockRules()->GetItems(1));
            EXPECT_EQ(Copy.SubAnalyzers()->GetItems(0)->SyntAnalyzer(), html);
            Copy.SetLexerName(QLatin1String(c.Name));
            return c.Ok;
        };
        EXPECT_EQ((php->*c.Open)(), c.Ok) << c.Name;
        LexerDialogHooks().*c.Hook = nullptr;
        EXPECT_NE(seen, php) << c.Name;
        // The hook renames the copy. The name reaches the real lexer only if the hook returns
        // true, and otherwise the change is lost with the copy.
        EXPECT_EQ(php->LexerName(), QLatin1String(c.Ok ? c.Name : "PHP")) << c.Name;
        // Taking over the copy must not leave the real lexer pointing at rules of the copy, which
        // no longer exists at this point.
        EXPECT_EQ(php->BlockRules()->GetItems(0)->BlockEndCond(), php->BlockRules()->GetItems(1)) << c.Name;
        EXPECT_EQ(php->Name(), QStringLiteral("SyntAnal1")) << c.Name;
        // While it lived, the copy used html as a sub-lexer too. An entry left behind would point
        // at a freed lexer.
        EXPECT_EQ(html->Parents(), QList<TSyntAnalyzer *>{php}) << c.Name << ": the copy is gone from the parents";
        if (!c.Ok) {
            EXPECT_EQ(f.SaveText(), before) << c.Name;
        }
        // Undoes the rename of the OK row, so that the comparison with the first text still holds
        // in the loop further down.
        php->SetLexerName(QStringLiteral("PHP"));
    }

    // The lexer dialog gets the lexer itself and answers for itself.
    EXPECT_FALSE(php->CustomizeLexer()) << "no dialog installed";
    // Either answer is handed back as it is. Unlike the styles dialog there is no copy to keep or
    // drop, so the answer decides nothing about the contents.
    for (const bool ok : {false, true}) {
        TSyntAnalyzer *seen = nullptr;
        LexerDialogHooks().CustomizeLexer = [&](TSyntAnalyzer &Target) {
            seen = &Target;
            return ok;
        };
        EXPECT_EQ(php->CustomizeLexer(), ok);
        LexerDialogHooks().CustomizeLexer = nullptr;
        EXPECT_EQ(seen, php);
        EXPECT_EQ(f.SaveText(), before);
    }
}

// ---- Events bound to the form's methods -----------------------------------------------------------

TEST(SyntaxManagerFile, EventsBindToTheOwnersMethods)
{
    // Two rules name an event handler. The form has a method for the first name and none for the
    // second, which makes the second a read error.
    const QByteArray text = Crlf("object SyntaxManager1: TSyntaxManager\n"
                                 "  object SyntAnal1: TLibSyntAnalyzer\n"
                                 "    TokenRules = <\n"
                                 "      item\n"
                                 "        ColumnFrom = 0\n"
                                 "        ColumnTo = 0\n"
                                 "        OnMatchToken = PhpMatch\n"
                                 "      end\n"
                                 "      item\n"
                                 "        ColumnFrom = 0\n"
                                 "        ColumnTo = 0\n"
                                 "        OnMatchToken = Missing\n"
                                 "      end>\n"
                                 "  end\n"
                                 "end\n");
    // Handlers are looked up by name in the component that owns the library, so the library is
    // created with this form as its owner.
    synttest::TFormWithMethods form(QStringLiteral("Form1"));
    auto *library = new TSyntaxManager(&form);
    TScriptedPrompts prompts{TScriptedAnswer::Button(mrYes)};
    platform::TPromptsGuard guard(prompts);
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    library->LoadFromStream(buffer);

    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_TRUE(prompts.Messages()[0].contains(QStringLiteral("Missing"))) << prompts.Messages()[0].toStdString();
    // The event that could not be bound counts as skipped, so the load is incomplete although the
    // user accepted it.
    EXPECT_FALSE(library->LastLoadComplete());
    ASSERT_EQ(library->AnalyzerCount(), 1);
    TTokenRuleCollection *rules = library->Analyzers(0)->TokenRules();
    ASSERT_EQ(rules->Count(), 2);
    EXPECT_EQ(rules->GetItems(0)->OnMatchToken().Name(), QStringLiteral("PhpMatch"));
    EXPECT_FALSE(rules->GetItems(1)->OnMatchToken().Assigned()) << "Yes leaves the event empty";
    int length = 0;
    // A matching name alone would not prove a binding. Calling the event and finding one call
    // counted on the form does. The rule is passed as sender, and the other arguments are
    // placeholders.
    rules->GetItems(0)->OnMatchToken().Invoke<TMatchTokenEvent>(rules->GetItems(0), nullptr, QString(), 1, length);
    EXPECT_EQ(form.Calls, 1);

    // Saved back as the method's name.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    library->SaveToStream(out);
    // Eight spaces of indent: the rule is an item in a collection of a lexer that itself lies
    // within the library.
    EXPECT_TRUE(out.data().contains("        OnMatchToken = PhpMatch\r\n")) << out.data().toStdString();
}
