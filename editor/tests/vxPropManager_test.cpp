// The property manager through real INI files, the file-backed registry and real editor controls.
#include "vxPropManager.h"
#include "vxRttiUtils.h"

#include "SyntMemoTestSupport.h"

#include "IniFile.h"
#include "ProgramFolders.h"
#include "Registry.h"
#include "StringList.h"
#include "TFont.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A form: the owner of the manager and of the components its paths name.
class TTestForm : public TComponent {
    Q_OBJECT
public:
    // Q_ENUM makes these names known to Qt's meta-object system. Stores hold the name as text, so
    // a maximized form is saved as "wsMaximized", and renaming an enumerator changes what the
    // tests find in the file.
    enum TWindowState { wsNormal, wsMinimized, wsMaximized };
    Q_ENUM(TWindowState)

private:
    Q_PROPERTY(TWindowState WindowState MEMBER FWindowState)

public:
    explicit TTestForm(QObject *Owner = nullptr) : TComponent(Owner) {}
    TWindowState FWindowState = wsNormal;
};

// An element for the collection in TTestSettings. Caption can be written, while Lines has a READ
// accessor only, so a load has to fill the list the item already holds instead of handing it a new
// one.
class TTestItem : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER FCaption)
    Q_PROPERTY(TStrings *Lines READ Lines)
public:
    // FLines is made here and never replaced, so the pointer returned by Lines() stays the same
    // for the life of the item.
    explicit TTestItem(TCollection *Collection = nullptr) : TCollectionItem(Collection), FLines(new TStringList(this)) {}
    TStrings *Lines() const { return FLines; }
    QString FCaption;

private:
    TStringList *FLines;
};

// One property for each kind of value the manager has to turn into text and back. Most are plain
// members. Lines, Font and Items are objects without a setter, and paths such as
// "Items[1].Caption" go through them.
class TTestSettings : public TComponent {
    Q_OBJECT
public:
    enum TMode { mdOne, mdTwo, mdThree };
    // Saved by name through the meta-object, so mdThree becomes "mdThree" and an unknown name in
    // the file can be told from a valid one.
    Q_ENUM(TMode)
    enum TKind { kA = 1, kB = 2, kC = 4 };
    // The enumerators are separate bits, so a set can be written as a list of names: kA | kC is 5
    // and is stored as "kA,kC".
    Q_DECLARE_FLAGS(TKinds, TKind)
    Q_FLAG(TKinds)

private:
    Q_PROPERTY(QString Text MEMBER FText)
    Q_PROPERTY(QString Separator MEMBER FSeparator)
    Q_PROPERTY(int Number MEMBER FNumber)
    Q_PROPERTY(qint64 Big MEMBER FBig)
    Q_PROPERTY(QChar Letter MEMBER FLetter)
    Q_PROPERTY(double Ratio MEMBER FRatio)
    Q_PROPERTY(bool Flag MEMBER FFlag)
    Q_PROPERTY(TMode Mode MEMBER FMode)
    Q_PROPERTY(TKinds Kinds READ Kinds WRITE SetKinds)
    Q_PROPERTY(TColor Colour MEMBER FColour)
    Q_PROPERTY(QVariant Extra MEMBER FExtra)
    Q_PROPERTY(TStrings *Lines READ Lines)
    Q_PROPERTY(TFont *Font READ Font)
    Q_PROPERTY(TCollection *Items READ Items)
    Q_PROPERTY(QStringList History MEMBER FHistory)

public:
    // ItemClassOf tells the collection which class to create, so a bare Items()->Add() yields a
    // TTestItem. Item() depends on that when it returns elements as that type.
    explicit TTestSettings(QObject *Owner = nullptr)
        : TComponent(Owner), FLines(new TStringList(this)), FFont(new TFont(this)),
          FItems(new TCollection(TCollection::ItemClassOf<TTestItem>(), this))
    {
    }
    TKinds Kinds() const { return FKinds; }
    void SetKinds(TKinds Value) { FKinds = Value; }
    TStrings *Lines() const { return FLines; }
    TFont *Font() const { return FFont; }
    TCollection *Items() const { return FItems; }
    // Index must name an existing element. The INI fixture adds two, so its tests may use 0 and 1.
    TTestItem *Item(int Index) const { return ItemOf<TTestItem>(FItems, Index); }

    QString FText;
    QString FSeparator;
    int FNumber = 0;
    qint64 FBig = 0;
    QChar FLetter = u'a';
    double FRatio = 0;
    bool FFlag = false;
    TMode FMode = mdOne;
    TKinds FKinds;
    TColor FColour = clBlack;
    QVariant FExtra;
    QStringList FHistory;

private:
    TStringList *FLines;
    TFont *FFont;
    TCollection *FItems;
};

// Without these operators kA | kC would be a plain int and could not be assigned to a TKinds
// property.
Q_DECLARE_OPERATORS_FOR_FLAGS(TTestSettings::TKinds)

// Two holders whose property of one name has different declared types.
class TColourHolder : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TColor Colour MEMBER FColour)
public:
    using TComponent::TComponent;
    // Differs from the 7 in TIntHolder, so a copy that ignored the declared types would show up as
    // a changed number.
    TColor FColour = clRed;
};

class TIntHolder : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Colour MEMBER FColour)
public:
    using TComponent::TComponent;
    int FColour = 7;
};

// Counts every value written to it.
class TCountingTarget : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
public:
    using TComponent::TComponent;
    QString Text() const { return FText; }
    // Counts every call, even when the value is the same as before, so a needless second copy
    // cannot hide behind equal text.
    void SetText(const QString &Value)
    {
        FText = Value;
        ++Writes;
    }
    int Writes = 0;

private:
    QString FText;
};

// Gives text in which a position can be recognised: the letters run a to z and start again.
// Character 200 is 's' (200 % 26 = 18) and character 400 is 'k' (400 % 26 = 10), so swapped, lost
// or doubled pieces do not compare equal.
QString Repeat(int Length)
{
    QString text;
    for (int i = 0; i < Length; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

// Every test starts with a form that owns one settings component and one manager, pointed at an
// INI file that does not exist yet. Tests name paths with List(), set values, save, inspect the
// file, spoil the values and load them again.
class PropManagerIni : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // A profile of its own: the settings file and the registry file are not shared with
        // tests running beside this one.
        SavedFolders = platform::ProgramFolders();
        // Only the profile folder moves into the temporary directory; the data folder stays as it
        // was. The old folders are read first, because TearDown has to put them back for later
        // tests in the same process.
        platform::SetProgramFolders({Dir.filePath(QStringLiteral("profile")), SavedFolders.Data});
        ASSERT_TRUE(QDir().mkpath(platform::ProgramFolders().Profile));
        Form = new TTestForm();
        // The form is the owner of Settings, which is what a path like "Owner.WindowState" leads
        // to.
        Form->SetName(QStringLiteral("Form1"));
        Settings = new TTestSettings(Form);
        // The component name is also the default section name, hence [Settings] in the expected
        // files.
        Settings->SetName(QStringLiteral("Settings"));
        // Two items make indexes 0 and 1 valid, so "Items[5]" is a path that runs past the end.
        Settings->Items()->Add();
        Settings->Items()->Add();
        Manager = new TPropsManager(Form);
        Manager->SetUseRegistry(false);
        Manager->SetIniFileName(FileName());
        // Save reads from the template and load writes to it. No targets are added in this
        // fixture, so Settings alone takes the loaded values.
        Manager->SetTemplate(Settings);
    }
    void TearDown() override
    {
        // Settings and Manager were created with Form as their owner, so this one delete frees all
        // three. Deleting either of them here as well would free it twice.
        delete Form;
        platform::SetProgramFolders(SavedFolders);
    }

    QString FileName() const { return Dir.filePath(QStringLiteral("settings.ini")); }
    // Replaces the manager's list of paths, one per line. The string list is a local and is gone
    // on return, so the tests rely on SetProperties keeping its own copy.
    void List(std::initializer_list<const char *> Paths)
    {
        TStringList lines;
        for (const char *p : Paths)
            lines.Add(QString::fromLatin1(p));
        Manager->SetProperties(&lines);
    }
    // The raw file, for checks on exact layout. A file that is missing or cannot be opened gives
    // an empty array, the same as an empty file.
    QByteArray Bytes() const
    {
        QFile file(FileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Replaces the whole file, so nothing from an earlier save remains. The QFile closes on
    // return, which gets the bytes to disk before the next LoadProps. A failed assertion leaves
    // this helper but not the calling test.
    void WriteBytes(const QByteArray &Bytes)
    {
        QFile file(FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Bytes);
    }

    QTemporaryDir Dir;
    platform::TProgramFolders SavedFolders;
    TTestForm *Form = nullptr;
    TTestSettings *Settings = nullptr;
    TPropsManager *Manager = nullptr;
};

// A text of 450 characters becomes pieces of 200, 200 and 50. The ordinary key then holds the
// marker LARGE_DATA, and the pieces go to a section named after the component and the property
// with two underscores between them.
TEST_F(PropManagerIni, LongValuesGoIntoPiecesOfTwoHundredAndLoadBack)
{
    List({"Text", "Separator"});
    Settings->FText = Repeat(450);
    Settings->FSeparator = Repeat(200);
    Manager->SaveProps();

    // TMemIniFile reads the file when it is constructed, so it has to be created after the save.
    // It is a snapshot and does not follow later saves.
    TMemIniFile ini(FileName());
    EXPECT_EQ(ini.ReadString("Settings", "Text", ""), "LARGE_DATA");
    EXPECT_EQ(ini.ReadString("Settings__Text", "COUNT", ""), "3");
    EXPECT_EQ(ini.ReadString("Settings__Text", "DATA0", "").size(), 200);
    EXPECT_EQ(ini.ReadString("Settings__Text", "DATA1", "").size(), 200);
    // The last piece holds what is left: characters 400 to 449, 50 in all.
    EXPECT_EQ(ini.ReadString("Settings__Text", "DATA2", ""), Repeat(450).mid(400));
    EXPECT_FALSE(ini.ValueExists("Settings__Text", "ESCAPED"));
    EXPECT_EQ(ini.ReadString("Settings", "Separator", ""), Repeat(200)) << "exactly 200 characters are written directly";
    EXPECT_FALSE(ini.SectionExists("Settings__Separator"));

    // Cleared first, so that the values compared below can only have come from the file.
    Settings->FText.clear();
    Settings->FSeparator.clear();
    Manager->LoadProps();
    EXPECT_EQ(Settings->FText, Repeat(450));
    EXPECT_EQ(Settings->FSeparator, Repeat(200));
}

// An empty value does get a key, yet on load it counts as no value. As a result, saving an empty
// text or an empty set and loading it does not clear a property that has been given a value since.
TEST_F(PropManagerIni, EmptyTextIsSavedEmptyAndLeavesThePropertyOnLoad)
{
    List({"Text", "Kinds"});
    Manager->SaveProps();
    TMemIniFile ini(FileName());
    EXPECT_TRUE(ini.ValueExists("Settings", "Text"));
    EXPECT_TRUE(ini.ValueExists("Settings", "Kinds"));
    // The default "x" tells the two cases apart: a missing key would return "x", a key with an
    // empty value returns "".
    EXPECT_EQ(ini.ReadString("Settings", "Kinds", "x"), "");

    Settings->FText = "kept";
    Settings->FKinds = TTestSettings::kB;
    Manager->LoadProps();
    EXPECT_EQ(Settings->FText, "kept");
    EXPECT_EQ(Settings->FKinds, TTestSettings::TKinds(TTestSettings::kB));
}

// The list gets a section of its own with COUNT and Item0, Item1 and so on. Its name has one
// underscore, "Settings_History", where the pieces of a long text use two, so the two layouts
// cannot meet in one section.
TEST_F(PropManagerIni, APlainListOfTextsIsKeptAsAStringList)
{
    List({"History"});
    Settings->FHistory = QStringList{"first", " padded ", "two\nlines"};
    Manager->SaveProps();
    TMemIniFile ini(FileName());
    EXPECT_EQ(ini.ReadString("Settings_History", "COUNT", ""), "3");
    EXPECT_EQ(ini.ReadString("Settings_History", "Item0", ""), "first");

    // Loading must replace the list, not add to it: "stale" has to be gone afterwards.
    Settings->FHistory = QStringList{"stale"};
    Manager->LoadProps();
    EXPECT_EQ(Settings->FHistory, (QStringList{"first", " padded ", "two\nlines"}));

    // Blanks at the ends of an item survive without any line break in the list too.
    const QStringList blanks{"search ", " indented", "plain"};
    Settings->FHistory = blanks;
    Manager->SaveProps();
    Settings->FHistory.clear();
    Manager->LoadProps();
    EXPECT_EQ(Settings->FHistory, blanks);
}

// Plain values and lists differ when nothing is stored. A missing key leaves text and numbers
// alone, but a missing list section reads as a list of zero items and so empties the property.
TEST_F(PropManagerIni, MissingFileKeepsValuesAndEmptiesLists)
{
    List({"Text", "Lines", "Number"});
    Settings->FText = "kept";
    Settings->FNumber = 5;
    Settings->Lines()->Add("old");
    Manager->LoadProps();
    EXPECT_EQ(Settings->FText, "kept");
    EXPECT_EQ(Settings->FNumber, 5);
    EXPECT_EQ(Settings->Lines()->Count(), 0) << "a list never saved loads empty";
    EXPECT_FALSE(QFile::exists(FileName())) << "loading writes nothing";
}

// In a section name each bracket turns into an underscore, so "Items[1].Lines" is stored in
// [Settings_Items_1_.Lines]. A key keeps the path exactly as it was listed, including the blanks
// in "Items[ 1 ].Caption".
TEST_F(PropManagerIni, BracketedElementsNameSectionsWithUnderscoresButKeysKeepThem)
{
    // Blanks around an index are accepted. Index 5 is past the two items and x is no number, so
    // neither path resolves. Number stands last to show that the walk goes on after them.
    List({"Items[1].Lines", "Items[ 1 ].Caption", "Items[5].Caption", "Items[x].Caption", "Number"});
    Settings->Item(1)->Lines()->Add("one");
    Settings->Item(1)->Lines()->Add("two");
    Settings->Item(1)->FCaption = "cap";
    Settings->FNumber = 3;
    Manager->SaveProps();

    TMemIniFile ini(FileName());
    EXPECT_EQ(ini.ReadString("Settings_Items_1_.Lines", "COUNT", ""), "2");
    EXPECT_EQ(ini.ReadString("Settings_Items_1_.Lines", "Item0", ""), "one");
    EXPECT_EQ(ini.ReadString("Settings_Items_1_.Lines", "Item1", ""), "two");
    EXPECT_EQ(ini.ReadString("Settings", "Items[ 1 ].Caption", ""), "cap");
    EXPECT_FALSE(ini.ValueExists("Settings", "Items[5].Caption")) << "an index past the items reaches nothing";
    EXPECT_EQ(ini.ReadString("Settings", "Number", ""), "3") << "a bad index ends only its own line";

    Settings->Item(1)->Lines()->Clear();
    Settings->Item(1)->FCaption.clear();
    Manager->LoadProps();
    EXPECT_EQ(Settings->Item(1)->Lines()->ToStringList(), QStringList({"one", "two"}));
    EXPECT_EQ(Settings->Item(1)->FCaption, "cap");
}

// A single path "Font" expands into one key for each stored property of the font. Colour and
// height are written as numbers, pitch and style by name.
TEST_F(PropManagerIni, AFontWritesItsSixStoredKeysSorted)
{
    List({"Font"});
    Settings->Font()->SetName("DejaVu Sans Mono");
    Settings->Font()->SetHeight(-16);
    Settings->Font()->SetStyle(fsBold | fsItalic);
    Settings->Font()->SetPitch(TFont::fpFixed);
    Manager->SaveProps();

    TMemIniFile ini(FileName());
    EXPECT_EQ(ini.ReadSection("Settings"),
              QStringList({"Font.Charset", "Font.Color", "Font.Height", "Font.Name", "Font.Pitch", "Font.Style"}));
    EXPECT_EQ(ini.ReadString("Settings", "Font.Charset", ""), "1");
    EXPECT_EQ(ini.ReadString("Settings", "Font.Color", ""), QString::number(int(clWindowText)));
    EXPECT_EQ(ini.ReadString("Settings", "Font.Height", ""), "-16");
    EXPECT_EQ(ini.ReadString("Settings", "Font.Name", ""), "DejaVu Sans Mono");
    EXPECT_EQ(ini.ReadString("Settings", "Font.Pitch", ""), "fpFixed");
    EXPECT_EQ(ini.ReadString("Settings", "Font.Style", ""), "fsBold,fsItalic");

    // A default font wipes the values set above, so the checks after the load do not pass on
    // leftovers.
    TFont fresh;
    Settings->Font()->Assign(fresh);
    Manager->LoadProps();
    EXPECT_EQ(Settings->Font()->Name(), "DejaVu Sans Mono");
    EXPECT_EQ(Settings->Font()->Height(), -16);
    EXPECT_EQ(Settings->Font()->Style(), fsBold | fsItalic);
    EXPECT_EQ(Settings->Font()->Pitch(), TFont::fpFixed);
}

// Each kind of value is saved, compared with its exact text, reset and loaded. The exact texts
// matter because files already written must stay readable.
TEST_F(PropManagerIni, ValueKindsRoundTripInTheirTextForms)
{
    List({"Mode", "Flag", "Kinds", "Colour", "Letter", "Big", "Extra", "Number", "Ratio", "Separator", "Owner.WindowState"});
    Settings->FMode = TTestSettings::mdThree;
    Settings->FFlag = true;
    Settings->FKinds = TTestSettings::kA | TTestSettings::kC;
    // Colours are stored in decimal: 0x123456 is 1193046.
    Settings->FColour = TColor(0x123456);
    Settings->FLetter = u'Z';
    // Too large for 32 bits, so a conversion through int anywhere on the way would change it.
    Settings->FBig = 1234567890123LL;
    Settings->FExtra = QStringLiteral("free text");
    Settings->FNumber = -42;
    Settings->FRatio = 0.1;
    Settings->FSeparator = "=";
    Form->FWindowState = TTestForm::wsMaximized;
    Manager->SaveProps();

    TMemIniFile ini(FileName());
    const struct {
        const char *Key;
        const char *Text;
    } expected[] = {
        {"Mode", "mdThree"}, {"Flag", "True"}, {"Kinds", "kA,kC"}, {"Colour", "1193046"}, {"Letter", "Z"},
        {"Big", "1234567890123"}, {"Extra", "free text"}, {"Number", "-42"}, {"Ratio", "0.1"},
        {"Separator", "="}, {"Owner.WindowState", "wsMaximized"},
    };
    // With "?" as default a missing key fails the comparison, and the streamed key name says which
    // row it was.
    for (const auto &row : expected)
        EXPECT_EQ(ini.ReadString("Settings", row.Key, "?"), row.Text) << row.Key;
    // The value is itself an equals sign. The first one ends the key and the second is the value,
    // so a reader must split the line at the first.
    EXPECT_TRUE(Bytes().contains("\nSeparator==\n")) << Bytes().constData();

    // Each property now gets a value other than the saved one; a kind that failed to load would
    // otherwise pass unnoticed.
    Settings->FMode = TTestSettings::mdOne;
    Settings->FFlag = false;
    Settings->FKinds = {};
    Settings->FColour = clBlack;
    Settings->FLetter = u'a';
    Settings->FBig = 0;
    Settings->FExtra = QVariant();
    Settings->FNumber = 0;
    Settings->FRatio = 0;
    Settings->FSeparator.clear();
    Form->FWindowState = TTestForm::wsNormal;
    Manager->LoadProps();
    EXPECT_EQ(Settings->FMode, TTestSettings::mdThree);
    EXPECT_TRUE(Settings->FFlag);
    EXPECT_EQ(Settings->FKinds, TTestSettings::kA | TTestSettings::kC);
    EXPECT_EQ(Settings->FColour, TColor(0x123456));
    EXPECT_EQ(Settings->FLetter, QChar(u'Z'));
    EXPECT_EQ(Settings->FBig, 1234567890123LL);
    EXPECT_EQ(Settings->FExtra.toString(), "free text");
    EXPECT_EQ(Settings->FNumber, -42);
    EXPECT_DOUBLE_EQ(Settings->FRatio, 0.1);
    EXPECT_EQ(Settings->FSeparator, "=");
    EXPECT_EQ(Form->FWindowState, TTestForm::wsMaximized);
}

// German uses a decimal comma, so text made with the default locale would read "1,5". The file
// must hold "1.5" whatever the locale, while a load takes both "2,25" and "3.75".
TEST_F(PropManagerIni, FloatsAreWrittenWithAPointAndReadInEitherForm)
{
    // The default locale is shared by the whole process. The checks in between are EXPECT, which
    // carry on after a failure, so the last line still restores it.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    List({"Ratio"});
    Settings->FRatio = 1.5;
    Manager->SaveProps();
    EXPECT_EQ(TMemIniFile(FileName()).ReadString("Settings", "Ratio", ""), "1.5");

    WriteBytes("[Settings]\nRatio=2,25\n");
    Manager->LoadProps();
    EXPECT_DOUBLE_EQ(Settings->FRatio, 2.25);
    WriteBytes("[Settings]\nRatio=3.75\n");
    Manager->LoadProps();
    EXPECT_DOUBLE_EQ(Settings->FRatio, 3.75);
    QLocale::setDefault(previous);
}

// Line breaks cannot stand in an INI value, so they are written as \r and \n and the section is
// marked ESCAPED=1. A backslash in the text is doubled, or the load could not tell it from the
// start of an escape.
TEST_F(PropManagerIni, LineBreaksSurviveInTheEscapedForm)
{
    List({"Text", "Lines", "Separator"});
    const QString text = QStringLiteral("first line\r\nsecond \\ line\nthird");
    Settings->FText = text;
    Settings->Lines()->Add(QStringLiteral("plain"));
    Settings->Lines()->Add(QStringLiteral("two\r\nlines"));
    // A long text whose line break falls on a piece boundary, and blanks around the boundaries.
    const QString longText = Repeat(199) + QStringLiteral("\n") + QStringLiteral(" x ").repeated(100);
    // The line break is character 199 counted from 0, and as an escape it takes two characters,
    // 199 and 200. A cut at 200 would separate the backslash from its letter, so the first piece
    // ends at 199.
    Settings->FSeparator = longText;
    Manager->SaveProps();

    TMemIniFile ini(FileName());
    EXPECT_EQ(ini.ReadString("Settings", "Text", ""), "LARGE_DATA");
    EXPECT_EQ(ini.ReadString("Settings__Text", "ESCAPED", ""), "1");
    // One short piece: here it is the line break, not the length, that sends the text to the piece
    // layout.
    EXPECT_EQ(ini.ReadString("Settings__Text", "COUNT", ""), "1");
    EXPECT_EQ(ini.ReadString("Settings__Text", "DATA0", ""), "first line\\r\\nsecond \\\\ line\\nthird");
    // The mark covers the whole section, so one item with a line break puts all items of the list
    // in escaped form.
    EXPECT_EQ(ini.ReadString("Settings_Lines", "ESCAPED", ""), "1");
    EXPECT_EQ(ini.ReadString("Settings_Lines", "Item0", ""), "plain");
    EXPECT_EQ(ini.ReadString("Settings_Lines", "Item1", ""), "two\\r\\nlines");
    EXPECT_EQ(ini.ReadString("Settings__Separator", "DATA0", "").size(), 199) << "an escape is never split";

    Settings->FText.clear();
    Settings->FSeparator.clear();
    Settings->Lines()->Clear();
    Manager->LoadProps();
    EXPECT_EQ(Settings->FText, text);
    EXPECT_EQ(Settings->FSeparator, longText);
    EXPECT_EQ(Settings->Lines()->ToStringList(), QStringList({"plain", "two\r\nlines"}));

    // Saved again without line breaks: the escape marks go, the layout is the plain one.
    Settings->FText = Repeat(250);
    Settings->Lines()->Clear();
    Settings->Lines()->Add("a");
    Manager->SaveProps();
    TMemIniFile again(FileName());
    // At 250 characters the text still needs its piece section, so that section stays and just the
    // mark has to go. A mark left from the earlier save would have the load treat plain text as
    // escaped.
    EXPECT_FALSE(again.ValueExists("Settings__Text", "ESCAPED"));
    EXPECT_FALSE(again.ValueExists("Settings_Lines", "ESCAPED"));
    Settings->FText.clear();
    Manager->LoadProps();
    EXPECT_EQ(Settings->FText, Repeat(250));
}

// Compares the file byte by byte. Lines is listed between Text and Flag, yet Flag stays with Text
// in [Settings], and the list section follows after one blank line.
TEST_F(PropManagerIni, ValuesWithoutLineBreaksAreWrittenInThePlainLayout)
{
    List({"Text", "Lines", "Flag"});
    Settings->FText = "hello";
    Settings->Lines()->Add("a b");
    Settings->Lines()->Add("c");
    Manager->SaveProps();
    EXPECT_EQ(Bytes(), QByteArray("[Settings]\nText=hello\nFlag=False\n\n[Settings_Lines]\nCOUNT=2\nItem0=a b\nItem1=c\n"))
        << Bytes().constData();
}

// A line that cannot be used leaves its property alone and does not stop the load. "abc" is no
// number, mdNine no known mode, and two paths lead nowhere, yet Separator at the end is still
// read. COUNT=2 limits it to "ab" and "cd", so DATA2 is ignored.
TEST_F(PropManagerIni, BadLinesAndPiecesBeyondTheCountAreSkipped)
{
    List({"Number", "Mode", "Text", "No.Such.Path", "Nothing", "Separator"});
    WriteBytes("[Settings]\nNumber=abc\nMode=mdNine\nText=ok\nSeparator=LARGE_DATA\n"
               "[Settings__Separator]\nCOUNT=2\nDATA0=ab\nDATA1=cd\nDATA2=ef\n");
    Settings->FNumber = 9;
    Manager->LoadProps();
    EXPECT_EQ(Settings->FNumber, 9);
    EXPECT_EQ(Settings->FMode, TTestSettings::mdOne);
    EXPECT_EQ(Settings->FText, "ok");
    EXPECT_EQ(Settings->FSeparator, "abcd");
}

// The section is the given IniSection, or else the component's name, or else its class name. The
// steps below remove one after the other.
TEST_F(PropManagerIni, SectionNameAndStoreFollowTheSettings)
{
    List({"Number"});
    Settings->FNumber = 1;
    Manager->SetIniSection("editor");
    Manager->SaveProps();
    EXPECT_EQ(TMemIniFile(FileName()).ReadString("editor", "Number", ""), "1");
    Manager->SetIniSection("");
    Settings->SetName("");
    EXPECT_EQ(Manager->SectionName(), "TTestSettings");

    // Without a file name the profile's settings file is the store.
    Manager->SetIniFileName("");
    EXPECT_EQ(Manager->EffectiveIniFileName(), platform::ProfileFile("Pendrel.ini"));
    // Goes to the temporary profile folder set up by the fixture, not to the user's own settings.
    Manager->SaveProps();
    EXPECT_EQ(TMemIniFile(platform::ProfileFile("Pendrel.ini")).ReadString("TTestSettings", "Number", ""), "1");

    // A given store is used as it is and not written by the manager.
    TMemIniFile given(FileName());
    // Differs from the 1 saved before, so it shows which store received the value.
    Settings->FNumber = 77;
    Manager->SaveProps(&given);
    // The new value is in memory and marked as modified. Writing it to disk is left to the caller,
    // which is why the file checked next has no such section.
    EXPECT_TRUE(given.IsModified());
    EXPECT_EQ(TMemIniFile(FileName()).ReadString("TTestSettings", "Number", "none"), "none");
    EXPECT_EQ(given.ReadString("TTestSettings", "Number", ""), "77");

    // Missing folders are not created. The save throws, so a caller learns that nothing was
    // stored.
    Manager->SetIniFileName(Dir.filePath("no/such/folder/x.ini"));
    EXPECT_THROW(Manager->SaveProps(), EFileError);
}

// The registry takes other forms than the INI file: long texts are not cut, line breaks are not
// escaped, and a list is one text with a line break after each item. Path names serve as value
// names unchanged, brackets included.
TEST_F(PropManagerIni, TheSamePathsRoundTripThroughTheRegistry)
{
    List({"Text", "Lines", "Items[1].Lines", "Font", "Owner.WindowState", "Separator", "Kinds"});
    Manager->SetUseRegistry(true);
    Settings->FText = Repeat(450);
    // One item containing a line break. With "z" the stored text is "x\r\ny\r\nz\r\n", which
    // splits into three lines on load, so such an item comes back as two.
    Settings->Lines()->Add("x\r\ny");
    Settings->Lines()->Add("z");
    Settings->Item(1)->Lines()->Add("item");
    Settings->Font()->SetName("Mono");
    Form->FWindowState = TTestForm::wsMinimized;
    Settings->FSeparator = "=";
    Settings->FKinds = TTestSettings::kB;
    Manager->SaveProps();

    TRegistry registry;
    // Passing false means the key is not created here, so success shows that the save made it.
    ASSERT_TRUE(registry.OpenKey("\\Settings", false));
    EXPECT_EQ(registry.ReadString("Text"), Repeat(450)) << "the registry keeps a value whole";
    EXPECT_EQ(registry.ReadString("Lines"), "x\r\ny\r\nz\r\n");
    EXPECT_EQ(registry.ReadString("Items[1].Lines"), "item\r\n");
    EXPECT_EQ(registry.ReadString("Font.Name"), "Mono");
    EXPECT_EQ(registry.ReadString("Owner.WindowState"), "wsMinimized");

    Settings->FText.clear();
    Settings->Lines()->Clear();
    Settings->Item(1)->Lines()->Clear();
    Settings->Font()->SetName("Other");
    Form->FWindowState = TTestForm::wsNormal;
    Settings->FSeparator.clear();
    Settings->FKinds = {};
    Manager->LoadProps();
    EXPECT_EQ(Settings->FText, Repeat(450));
    EXPECT_EQ(Settings->Lines()->Count(), 3) << "a list's text splits at each line break";
    EXPECT_EQ(Settings->Item(1)->Lines()->ToStringList(), QStringList({"item"}));
    EXPECT_EQ(Settings->Font()->Name(), "Mono");
    EXPECT_EQ(Form->FWindowState, TTestForm::wsMinimized);
    EXPECT_EQ(Settings->FSeparator, "=");
    EXPECT_EQ(Settings->FKinds, TTestSettings::TKinds(TTestSettings::kB));

    // Each root key is a root of its own; a key never written reads as empty.
    Manager->SetRootKey(rkDynData);
    // Nothing has been saved under this root yet. The load therefore empties the list, while the
    // text, read as empty, keeps its value.
    Settings->Lines()->Add("kept?");
    Manager->LoadProps();
    EXPECT_EQ(Settings->Lines()->Count(), 0);
    EXPECT_EQ(Settings->FText, Repeat(450));
    Manager->SaveProps();
    TRegistry dyn;
    dyn.SetRootKey(TRootKey::HKEY_DYN_DATA);
    EXPECT_TRUE(dyn.KeyExists("\\Settings"));

    // A registry that cannot be written: the key cannot be made, the save says so; a load reads
    // nothing and so keeps the values and empties the lists.
    ASSERT_TRUE(QFile::remove(TRegistry::DefaultFileName()));
    // A directory with the registry file's name makes opening that file for writing fail, without
    // depending on file permissions. The file has to be removed first, or the directory could not
    // be made.
    ASSERT_TRUE(QDir().mkpath(TRegistry::DefaultFileName()));
    Manager->SetRootKey(rkCurrentUser);
    EXPECT_THROW(Manager->SaveProps(), EFileError);
    Settings->Lines()->Add("gone");
    Manager->LoadProps();
    EXPECT_EQ(Settings->FText, Repeat(450));
    EXPECT_EQ(Settings->Lines()->Count(), 0);
}

// ---- Copying ------------------------------------------------------------------------------------

class PropManagerCopy : public ::testing::Test, public memotest::WithApp {
protected:
    // Base classes are constructed before members and destroyed after them, so what WithApp sets
    // up is there for the whole life of these editors.
    TSyntaxMemo Template, First, Second;
    // Declared after the editors and so destroyed before them: they are still alive when the
    // manager goes.
    TPropsManager Manager;
};

// Copying needs a template, paths and targets. Whichever of them is set last starts it, and the
// targets are served in the order they were added.
TEST_F(PropManagerCopy, ListedPropertiesReachEveryTargetInOrder)
{
    Template.Gutter()->SetColor(clYellow);
    Template.Gutter()->SetSeparatorColor(clRed);
    Template.TabList()->SetAsString("4 8 12");
    Template.SetOptions(TSyntaxMemoOptions(soAutoIndentMode | soSmartCaret));
    Template.Font()->SetName("DejaVu Sans Mono");
    Template.Font()->SetHeight(-20);
    Template.LineNumbers()->Font()->SetSize(14);

    // Records which target's font changes and when. The exact comparison below also shows that the
    // path "Font" raises Changed once per target, not once for each font property.
    QStringList order;
    QObject::connect(First.Font(), &TFont::Changed, [&] { order << "First"; });
    QObject::connect(Second.Font(), &TFont::Changed, [&] { order << "Second"; });

    Manager.AddComponent(&First);
    Manager.AddComponent(&Second);
    // Adding a target again has no effect, so the count stays at 2.
    Manager.AddComponent(&First);
    EXPECT_EQ(Manager.TargetCount(), 2);
    TStringList paths;
    paths.AddStrings(QStringList({"Gutter.Color", "Gutter.SeparatorColor", "TabList.AsString", "Options", "Font", "LineNumbers.Font.Size"}));
    Manager.SetProperties(&paths);
    EXPECT_TRUE(order.isEmpty()) << "nothing is copied without a template";
    Manager.SetTemplate(&Template);
    EXPECT_EQ(order, QStringList({"First", "Second"}));

    for (TSyntaxMemo *target : {&First, &Second}) {
        EXPECT_EQ(target->Gutter()->Color(), clYellow);
        EXPECT_EQ(target->Gutter()->SeparatorColor(), clRed);
        EXPECT_EQ(target->TabList()->AsString(), "4 8 12");
        EXPECT_EQ(target->Options(), TSyntaxMemoOptions(soAutoIndentMode | soSmartCaret));
        EXPECT_EQ(target->Font()->Name(), "DejaVu Sans Mono");
        EXPECT_EQ(target->Font()->Height(), -20);
        EXPECT_EQ(target->LineNumbers()->Font()->Size(), 14);
        EXPECT_NE(target->Font(), Template.Font()) << "the setter copies the font's contents";
    }

    // A target added later takes the template at once; setting Properties re-applies to all.
    TSyntaxMemo third;
    // This editor is a local and is destroyed before the fixture's manager, so it depends on the
    // manager dropping targets that are freed.
    Manager.AddComponent(&third);
    EXPECT_EQ(third.TabList()->AsString(), "4 8 12");
    Template.TabList()->SetAsString("2");
    paths.Clear();
    paths.Add("TabList.AsString");
    Manager.SetProperties(&paths);
    EXPECT_EQ(First.TabList()->AsString(), "2");
    EXPECT_EQ(third.TabList()->AsString(), "2");
}

// A copy requires the same declared type on both sides. TColor and int could both hold a number,
// but plain must keep its 7.
TEST_F(PropManagerCopy, DifferentDeclaredTypesCopyNothingAndEachTargetOnce)
{
    TColourHolder colour;
    TIntHolder plain;
    TPropsManager manager;
    TStringList paths;
    paths.Add("Colour");
    manager.SetProperties(&paths);
    manager.SetTemplate(&colour);
    manager.AddComponent(&plain);
    EXPECT_EQ(plain.FColour, 7);

    TCountingTarget source, target;
    source.SetText("v");
    TPropsManager counting;
    paths.Clear();
    paths.Add("Text");
    counting.SetProperties(&paths);
    counting.SetTemplate(&source);
    // Template and paths are already set, so this call copies once. The repeated call must not
    // copy again, or Writes would be 2.
    counting.AddComponent(&target);
    counting.AddComponent(&target);
    EXPECT_EQ(target.Writes, 1);
    EXPECT_EQ(target.Text(), "v");
}

// The manager does not own its template or targets. Either may be deleted first, and the manager
// then forgets it: the count drops to 0 and Template() becomes null.
TEST_F(PropManagerCopy, FreedTemplatesAndTargetsLeaveTheManager)
{
    auto *templ = new TSyntaxMemo();
    auto *target = new TSyntaxMemo();
    Manager.SetTemplate(templ);
    Manager.AddComponent(target);
    delete target;
    EXPECT_EQ(Manager.TargetCount(), 0);
    delete templ;
    EXPECT_EQ(Manager.Template(), nullptr);
    Manager.ApplyTemplate(); // nothing to do, nothing to crash on
}

// The options dialog keeps its hidden editor in the settings file: the template is the editor
// itself, and every path starts with its name, which the dialog (the manager's owner) resolves.
TEST_F(PropManagerCopy, TheHiddenEditorOfTheOptionsDialogKeepsTheSettingsLayout)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList paths = {"memo.Color", "memo.ReplaceMode", "memo.UndoLimit", "memo.TabMode",
                               "memo.ShowRightMargin", "memo.RightMarginColor", "memo.RightMargin",
                               "memo.BlockIndent", "memo.CollapseLevel", "memo.Options", "memo.Gutter.Color",
                               "memo.Gutter.Visible", "memo.Gutter.Width", "memo.TabList.AsString",
                               "memo.LineNumbers.Visible", "memo.Font", "memo.WordWrap", "memo.LineNumbers.Font",
                               "memo.LineNumbers.NumberingStyle"};
    // Form is declared first because members are initialised in that order and the other two take
    // its address. As children of Form they are deleted with it.
    struct TDialog {
        QWidget Form;
        TSyntaxMemo *Memo = new TSyntaxMemo(&Form);
        TPropsManager *Manager = new TPropsManager(&Form);
        TDialog(const QString &IniName, const QStringList &Paths)
        {
            // This name is what the first part of each path, "memo", is matched against. It has to
            // be set before a save or load resolves the paths.
            Memo->setObjectName(QStringLiteral("memo"));
            Manager->SetUseRegistry(false);
            Manager->SetIniFileName(IniName);
            // Replaces the default section, which would be named after the template.
            Manager->SetIniSection(QStringLiteral("editor"));
            TStringList lines;
            lines.AddStrings(Paths);
            Manager->SetProperties(&lines);
            Manager->SetTemplate(Memo);
        }
    };
    const QString iniName = dir.filePath(QStringLiteral("Pendrel.ini"));
    TDialog saved(iniName, paths);
    TSyntaxMemo &memo = *saved.Memo;
    memo.SetReplaceMode(true);
    memo.SetUndoLimit(500);
    memo.SetTabMode(syntmemo::tmTabChar);
    memo.SetRightMargin(100);
    memo.SetBlockIndent(4);
    memo.SetOptions(TSyntaxMemoOptions(soAutoIndentMode | soGroupUndo | soKeepTrailingBlanks));
    // Expected in the file as 1056816, the decimal form of 0x102030.
    memo.Gutter()->SetColor(TColor(0x102030));
    memo.Gutter()->SetWidth(40);
    memo.TabList()->SetAsString("4");
    memo.LineNumbers()->SetVisible(true);
    memo.Font()->SetName("Courier New");
    memo.Font()->SetHeight(-13);
    memo.SetWordWrap(true);
    memo.LineNumbers()->Font()->SetName("Courier New");
    memo.LineNumbers()->SetNumberingStyle(TLineNumbers::lsEach5);
    saved.Manager->SaveProps();

    const TMemIniFile ini(iniName);
    // A single section shows that no value was cut into pieces and no list got a section of its
    // own. The tab stops are saved through AsString as plain text.
    EXPECT_EQ(ini.ReadSections(), QStringList({"editor"}));
    // Builds the expected keys in path order, with the six font keys where a path ends in "Font".
    // The 19 paths include two fonts, so there are 17 + 12 = 29 keys. Reordering the paths would
    // change the file layout.
    QStringList keys;
    for (const QString &path : paths) {
        if (path.endsWith("Font")) {
            for (const char *sub : {"Charset", "Color", "Height", "Name", "Pitch", "Style"})
                keys << path + "." + sub;
        } else {
            keys << path;
        }
    }
    EXPECT_EQ(ini.ReadSection("editor"), keys);
    const struct {
        const char *Key, *Text;
    } values[] = {
        {"memo.ReplaceMode", "True"}, {"memo.UndoLimit", "500"}, {"memo.TabMode", "tmTabChar"},
        {"memo.RightMargin", "100"}, {"memo.Options", "soAutoIndentMode,soGroupUndo,soKeepTrailingBlanks"},
        {"memo.Gutter.Color", "1056816"}, {"memo.TabList.AsString", "4"}, {"memo.Font.Name", "Courier New"},
        {"memo.Font.Height", "-13"}, {"memo.WordWrap", "True"}, {"memo.LineNumbers.NumberingStyle", "lsEach5"},
    };
    for (const auto &row : values)
        EXPECT_EQ(ini.ReadString("editor", row.Key, "?"), row.Text) << row.Key;

    // A second dialog on the same file, with an editor that never saw the values set above. The
    // first one stays alive and is used below to compare Options.
    TDialog loaded(iniName, paths);
    loaded.Manager->LoadProps();
    const TSyntaxMemo &back = *loaded.Memo;
    EXPECT_TRUE(back.ReplaceMode());
    EXPECT_EQ(back.UndoLimit(), 500);
    EXPECT_EQ(back.TabMode(), syntmemo::tmTabChar);
    EXPECT_EQ(back.RightMargin(), 100);
    EXPECT_EQ(back.BlockIndent(), 4);
    EXPECT_EQ(back.Options(), memo.Options());
    EXPECT_EQ(back.Gutter()->Color(), TColor(0x102030));
    EXPECT_EQ(back.Gutter()->Width(), 40);
    EXPECT_EQ(back.TabList()->AsString(), "4");
    EXPECT_EQ(back.Font()->Name(), "Courier New");
    EXPECT_EQ(back.Font()->Height(), -13);
    EXPECT_TRUE(back.WordWrap());
    EXPECT_EQ(back.LineNumbers()->Font()->Name(), "Courier New");
    EXPECT_EQ(back.LineNumbers()->NumberingStyle(), TLineNumbers::lsEach5);
}

// The path is resolved separately on each side: from a it leads to form1, from b to form2. The
// state is thus copied between the owners, though just the children were given to the manager.
TEST_F(PropManagerCopy, OwnerPathsCopyTheFormsState)
{
    TTestForm form1, form2;
    auto *a = new TCountingTarget(&form1);
    auto *b = new TCountingTarget(&form2);
    form1.FWindowState = TTestForm::wsMaximized;
    TPropsManager manager;
    TStringList paths;
    // Written in lower case here and as "Owner" in the tests above: this part of a path is matched
    // without regard to case.
    paths.Add("owner.WindowState");
    manager.SetProperties(&paths);
    manager.SetTemplate(a);
    manager.AddComponent(b);
    EXPECT_EQ(form2.FWindowState, TTestForm::wsMaximized);
}

} // namespace

#include "vxPropManager_test.moc"
