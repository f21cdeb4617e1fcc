// Reading and writing live objects in the component text form: a library of lexer-shaped
// components with styles, fonts, rules, nested collections, string lists, references and events.

#include "AtomicFile.h"
#include "ClassRegistry.h"
#include "Collections.h"
#include "ComponentReader.h"
#include "ComponentWriter.h"
#include "Methods.h"
#include "PublishedProperties.h"
#include "StringList.h"
#include "TColor.h"

#include <QDir>
#include <QPoint>
#include <gtest/gtest.h>

using namespace platform;

// Enumerations shared by several classes live in a namespace.
namespace TestEnums {
Q_NAMESPACE
enum TBorderLineType { blNone, blSolid, blDash };
Q_ENUM_NS(TBorderLineType)
enum TOption { opOne = 1, opTwo = 2, opFour = 4 };
Q_DECLARE_FLAGS(TOptions, TOption)
Q_FLAG_NS(TOptions)
} // namespace TestEnums

class TBorderHolder : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TestEnums::TBorderLineType Border MEMBER FBorder)
    Q_PROPERTY(TestEnums::TOptions Options READ Options WRITE SetOptions)
    Q_CLASSINFO("default:Border", "blNone")
public:
    using TComponent::TComponent;
    TestEnums::TOptions Options() const { return FOptions; }
    void SetOptions(TestEnums::TOptions Value) { FOptions = Value; }
    TestEnums::TBorderLineType FBorder = TestEnums::blNone;
    TestEnums::TOptions FOptions;
};

// Shaped like the program's font: a plain QObject owned by the object that holds it.
class TTestFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER FName)
    Q_PROPERTY(int Height MEMBER FHeight)
    Q_PROPERTY(int Size READ Size WRITE SetSize STORED false)
    Q_PROPERTY(TColor Color MEMBER FColor)
    Q_PROPERTY(TFontStyles Style READ Style WRITE SetStyle)
    Q_PROPERTY(TFontCharset Charset MEMBER FCharset)
public:
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)

    using QObject::QObject;
    // moc cannot read or write a set declared in the same class through MEMBER
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value) { FStyle = Value; }
    int Size() const { return -FHeight * 72 / 96; }
    void SetSize(int Value) { FHeight = -Value * 96 / 72; }

    QString FName = QStringLiteral("Courier New");
    int FHeight = -13;
    TColor FColor = clWindowText;
    TFontStyles FStyle;
    TFontCharset FCharset = ::DEFAULT_CHARSET;
};

class TTestStyle : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString DisplayName READ DisplayName WRITE SetDisplayName)
    Q_PROPERTY(bool Enabled MEMBER FEnabled)
    Q_PROPERTY(TTestFont *Font READ Font)
    Q_PROPERTY(TColor BgColor MEMBER FBgColor)
    Q_PROPERTY(TVertAlignment VertAlignment MEMBER FVertAlignment)
    Q_PROPERTY(TFormatFlags FormatFlags READ FormatFlags WRITE SetFormatFlags)
    Q_CLASSINFO("default:Enabled", "True")
    Q_CLASSINFO("default:BgColor", "clNone")
    Q_CLASSINFO("default:VertAlignment", "vaCenter")
    Q_CLASSINFO("default:FormatFlags", "[ffBold, ffItalic, ffUnderline, ffStrikeOut]")
public:
    enum TVertAlignment { vaTop, vaCenter, vaBottom };
    Q_ENUM(TVertAlignment)
    enum TFormatFlag { ffBold = 1, ffItalic = 2, ffUnderline = 4, ffStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFormatFlags, TFormatFlag)
    Q_FLAG(TFormatFlags)

    explicit TTestStyle(TCollection *Collection) : TCollectionItem(Collection), FFont(new TTestFont(this)) {}
    QString DisplayName() const override { return FDisplayName; }
    void SetDisplayName(const QString &Value) override { FDisplayName = Value; }
    TTestFont *Font() const { return FFont; }
    TFormatFlags FormatFlags() const { return FFormatFlags; }
    void SetFormatFlags(TFormatFlags Value) { FFormatFlags = Value; }
    void Assign(const TPersistent *Source) override { AssignPublishedProperties(this, Source); }

    QString FDisplayName;
    bool FEnabled = true;
    TTestFont *FFont;
    TColor FBgColor = clNone;
    TVertAlignment FVertAlignment = vaCenter;
    TFormatFlags FFormatFlags = TFormatFlags(0xF);
};

class TTestCondition : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(TStringList *TagList READ TagList)
    Q_PROPERTY(TCondType CondType MEMBER FCondType)
    Q_CLASSINFO("default:CondType", "tcEqual")
public:
    enum TCondType { tcEqual, tcNotEqual, tcMask, tcSkip };
    Q_ENUM(TCondType)
    explicit TTestCondition(TCollection *Collection) : TCollectionItem(Collection), FTagList(new TStringList(this))
    {
        FTagList->SetSorted(true);
    }
    TStringList *TagList() const { return FTagList; }

    TStringList *FTagList;
    TCondType FCondType = tcEqual;
};

class TTestLexer;

class TTestRule : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString DisplayName READ DisplayName WRITE SetDisplayName)
    Q_PROPERTY(QString Expression MEMBER FExpression)
    Q_PROPERTY(int ColumnFrom MEMBER FColumnFrom)
    Q_PROPERTY(uint TokenTypes MEMBER FTokenTypes)
    Q_PROPERTY(TCollection *Conditions READ Conditions)
    Q_PROPERTY(TTestLexer *SubLexer MEMBER FSubLexer)
    Q_PROPERTY(TMethod OnMatchToken MEMBER FOnMatchToken)
    Q_CLASSINFO("default:Expression", "''")
    Q_CLASSINFO("default:TokenTypes", "0")
    Q_CLASSINFO("default:SubLexer", "nil")
public:
    explicit TTestRule(TCollection *Collection)
        : TCollectionItem(Collection), FConditions(new TCollection(TCollection::ItemClassOf<TTestCondition>(), this))
    {
    }
    QString DisplayName() const override { return FDisplayName; }
    void SetDisplayName(const QString &Value) override { FDisplayName = Value; }
    TCollection *Conditions() const { return FConditions; }

    QString FDisplayName;
    QString FExpression;
    int FColumnFrom = 0;
    uint FTokenTypes = 0;
    TCollection *FConditions;
    TTestLexer *FSubLexer = nullptr;
    TMethod FOnMatchToken;
};

class TTestLexer : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TCollection *Formats READ Formats)
    Q_PROPERTY(TCollection *TokenRules READ TokenRules)
    Q_PROPERTY(TStringList *SampleText READ SampleText)
    Q_PROPERTY(QString LexerName MEMBER FLexerName)
    Q_PROPERTY(bool SkipSpaces MEMBER FSkipSpaces)
    Q_PROPERTY(int FullRefreshSize MEMBER FFullRefreshSize)
    Q_PROPERTY(double Zoom MEMBER FZoom)
    Q_PROPERTY(TTestLexer *Sibling MEMBER FSibling)
    Q_PROPERTY(TMethod OnChange MEMBER FOnChange)
    Q_CLASSINFO("default:LexerName", "''")
    Q_CLASSINFO("default:SkipSpaces", "True")
    Q_CLASSINFO("default:FullRefreshSize", "0")
    Q_CLASSINFO("default:Zoom", "1")
    Q_CLASSINFO("default:Sibling", "nil")
public:
    explicit TTestLexer(QObject *Owner = nullptr)
        : TComponent(Owner), FFormats(new TCollection(TCollection::ItemClassOf<TTestStyle>(), this)),
          FTokenRules(new TCollection(TCollection::ItemClassOf<TTestRule>(), this)), FSampleText(new TStringList(this))
    {
        static_cast<TTestStyle *>(FFormats->Add())->FDisplayName = QStringLiteral("Marked block");
    }
    TCollection *Formats() const { return FFormats; }
    TCollection *TokenRules() const { return FTokenRules; }
    TStringList *SampleText() const { return FSampleText; }
    void SetParentComponent(TComponent *Value) override;
    void Loaded() override { ++LoadedCalls; }

    TCollection *FFormats;
    TCollection *FTokenRules;
    TStringList *FSampleText;
    QString FLexerName;
    bool FSkipSpaces = true;
    int FFullRefreshSize = 0;
    double FZoom = 1;
    TTestLexer *FSibling = nullptr;
    TMethod FOnChange;
    int LoadedCalls = 0;
};

class TTestLibrary : public TComponent, public IMethodProvider {
    Q_OBJECT
    Q_PROPERTY(QString MenuPlainText MEMBER FMenuPlainText)
    Q_CLASSINFO("default:MenuPlainText", "'Plain Text'")
public:
    explicit TTestLibrary(QObject *Owner = nullptr) : TComponent(Owner)
    {
        FMethods.Add<void(int &)>(QStringLiteral("TestLibMatchToken"), [](int &len) { len = 42; });
        FMethods.Add<void(QObject *)>(QStringLiteral("TestLibChange"), [this](QObject *) { ++Changes; });
    }
    void GetChildren(const std::function<void(TComponent *)> &Proc, QObject *) const override
    {
        for (TTestLexer *lexer : Lexers)
            Proc(lexer);
    }
    const TMethodTable *MethodTable() const override { return &FMethods; }

    QList<TTestLexer *> Lexers;
    QString FMenuPlainText = QStringLiteral("Plain Text");
    TMethodTable FMethods;
    int Changes = 0;
};

void TTestLexer::SetParentComponent(TComponent *Value)
{
    if (auto *library = qobject_cast<TTestLibrary *>(Value))
        library->Lexers.append(this);
}

namespace {

// Tests run in the module's source folder; PENDREL_SOURCE_DIR, when set, names the tree's top.
QByteArray Fixture(const char *name)
{
    const QString top = qEnvironmentVariable("PENDREL_SOURCE_DIR");
    const QString folder = top.isEmpty() ? QStringLiteral("tests/data") : top + QStringLiteral("/platform/tests/data");
    return ReadWholeFile(QDir(folder).filePath(QLatin1String(name)));
}

class ComponentStream : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterClass<TTestLexer>();
        RegisterClass<TTestLibrary>();
    }
};

TEST_F(ComponentStream, LibraryRoundTripsByteForByte)
{
    const QByteArray text = Fixture("library.txt");
    ASSERT_FALSE(text.contains("\r\n\r\n")) << "fixture must use CR LF line ends without blank lines";
    TTestLibrary library;
    ReadComponentText(&library, text);

    ASSERT_EQ(library.Lexers.size(), 2);
    TTestLexer *php = library.Lexers[0];
    TTestLexer *html = library.Lexers[1];
    EXPECT_EQ(library.objectName(), "TestLib");
    EXPECT_EQ(php->objectName(), "SyntAnal1");
    EXPECT_EQ(php->Owner(), &library);
    EXPECT_EQ(php->LoadedCalls, 1);
    EXPECT_FALSE(php->IsLoading());

    // Styles replaced the default one; the font came in as sub-properties.
    ASSERT_EQ(php->Formats()->Count(), 2);
    auto *comment = ItemOf<TTestStyle>(php->Formats(), 0);
    EXPECT_EQ(comment->FDisplayName, "Comment");
    EXPECT_EQ(comment->Font()->FColor, clGreen);
    EXPECT_EQ(comment->Font()->FStyle, TTestFont::fsItalic);
    EXPECT_EQ(comment->Font()->FCharset, ::RUSSIAN_CHARSET);
    EXPECT_EQ(comment->FBgColor, TColor(1234567));
    EXPECT_EQ(comment->FVertAlignment, TTestStyle::vaTop);
    EXPECT_EQ(int(comment->FFormatFlags), TTestStyle::ffBold | TTestStyle::ffUnderline);
    EXPECT_FALSE(ItemOf<TTestStyle>(php->Formats(), 1)->FEnabled);
    EXPECT_EQ(html->Formats()->Count(), 0) << "an empty collection in the text empties it";

    auto *rule = ItemOf<TTestRule>(php->TokenRules(), 0);
    EXPECT_EQ(rule->FExpression.size(), 130);
    EXPECT_EQ(rule->FSubLexer, html) << "a reference to an object further down resolves";
    ASSERT_TRUE(rule->FOnMatchToken.Assigned());
    int len = 0;
    rule->FOnMatchToken.Invoke<void(int &)>(len);
    EXPECT_EQ(len, 42);
    auto *condition = ItemOf<TTestCondition>(rule->Conditions(), 0);
    EXPECT_EQ(condition->TagList()->ToStringList(), QStringList({"class", "function"}));
    EXPECT_EQ(condition->FCondType, TTestCondition::tcNotEqual);
    auto *second = ItemOf<TTestRule>(php->TokenRules(), 1);
    EXPECT_EQ(second->FDisplayName, QString("Line\r\nbreak"));
    EXPECT_EQ(second->FExpression, QString::fromUtf8("caf\u00e9 \u20ac \U0001F600"));
    EXPECT_EQ(second->FTokenTypes, 0xFFFFFFFFu);
    EXPECT_EQ(php->SampleText()->ToStringList(), QStringList({"<?php", QString(70, u'x'), "  echo \"it's\";"}));
    EXPECT_EQ(html->FSibling, php);
    EXPECT_DOUBLE_EQ(php->FZoom, 1.25);
    php->FOnChange.Invoke<void(QObject *)>(php);
    EXPECT_EQ(library.Changes, 1);

    const QByteArray written = WriteComponentText(&library);
    EXPECT_EQ(written.toStdString(), text.toStdString());
}

TEST_F(ComponentStream, LfOnlyTextReadsTheSame)
{
    QByteArray text = Fixture("library.txt");
    TTestLibrary crlf;
    ReadComponentText(&crlf, text);
    TTestLibrary lf;
    ReadComponentText(&lf, text.replace("\r\n", "\n"));
    EXPECT_EQ(WriteComponentText(&lf), WriteComponentText(&crlf));
}

TEST_F(ComponentStream, DefaultsDecideWhatIsWritten)
{
    struct Case {
        const char *what;
        std::function<void(TTestLexer &)> change;
        const char *line;
        bool written;
    };
    const Case cases[] = {
        {"declared default kept", [](TTestLexer &) {}, "SkipSpaces = ", false},
        {"differs from default", [](TTestLexer &l) { l.FSkipSpaces = false; }, "SkipSpaces = False", true},
        {"string equal to default ''", [](TTestLexer &) {}, "LexerName", false},
        {"float default", [](TTestLexer &l) { l.FZoom = 0.5; }, "Zoom = 0.500000000000000000", true},
        {"no declared default: always", [](TTestLexer &l) { l.TokenRules()->Add(); }, "ColumnFrom = 0", true},
        {"no declared default: font sub-property", [](TTestLexer &) {}, "Font.Height = -13", true},
        {"STORED false never", [](TTestLexer &) {}, "Font.Size", false},
        {"declared default of a set", [](TTestLexer &) {}, "FormatFlags", false},
        {"set differs", [](TTestLexer &l) { ItemOf<TTestStyle>(l.Formats(), 0)->FFormatFlags = {}; }, "FormatFlags = []", true},
        {"colour without a name", [](TTestLexer &l) { ItemOf<TTestStyle>(l.Formats(), 0)->FBgColor = TColor(0x123456); },
         "BgColor = 1193046", true},
        {"system colour name", [](TTestLexer &l) { ItemOf<TTestStyle>(l.Formats(), 0)->Font()->FColor = clHighlightText; },
         "Font.Color = clHighlightText", true},
        {"empty string list not written", [](TTestLexer &) {}, "SampleText", false},
        {"unbound event not written", [](TTestLexer &) {}, "OnChange", false},
        {"nil reference with nil default", [](TTestLexer &) {}, "Sibling", false},
        {"empty collection on its line", [](TTestLexer &) {}, "TokenRules = <>", true},
    };
    for (const Case &c : cases) {
        TTestLexer lexer;
        lexer.SetName(QStringLiteral("L"));
        c.change(lexer);
        const QByteArray text = WriteComponentText(&lexer);
        EXPECT_EQ(text.contains(c.line), c.written) << c.what << "\n" << text.toStdString();
    }
}

TEST_F(ComponentStream, WrittenTextIsPureAscii)
{
    TTestLexer lexer;
    lexer.FLexerName = QString::fromUtf8("\u00fcber\ttab 'q' \U0001F600") + QChar(127);
    const QByteArray text = WriteComponentText(&lexer);
    for (char c : text)
        ASSERT_TRUE(c == '\r' || c == '\n' || (c >= ' ' && c < 127)) << int(c);
    EXPECT_TRUE(text.contains("LexerName = #252'ber'#9'tab '#39'q'#39' '#55357#56832#127\r\n")) << text.toStdString();
    TTestLexer back;
    ReadComponentText(&back, text);
    EXPECT_EQ(back.FLexerName, lexer.FLexerName);
}

// Reads a lexer whose text has one faulty value, answering the handler from a script.
struct ErrorCase {
    const char *what;
    const char *faulty;     // text put in place of FAULT
    const char *message;    // part of the handler's message
};

const char *const kErrorTemplate = "object L: TTestLexer\r\n"
                                   "  Formats = <\r\n"
                                   "    item\r\n"
                                   "      DisplayName = 'First'\r\n"
                                   "FAULT"
                                   "      BgColor = clRed\r\n"
                                   "    end>\r\n"
                                   "  LexerName = 'after'\r\n"
                                   "  object Child: TTestLexer\r\n"
                                   "    LexerName = 'child'\r\n"
                                   "  end\r\n"
                                   "end\r\n";

const ErrorCase kErrors[] = {
    {"unknown property", "      Bogus = 1\r\n", "Error reading L.Formats[0].Bogus: Property Bogus does not exist"},
    {"unknown property holding nested collections",
     "      Bogus = <\r\n        item\r\n          Inner = <\r\n            item\r\n              X = 1\r\n            end>\r\n        end>\r\n",
     "Property Bogus does not exist"},
    {"bad enumeration member", "      VertAlignment = vaMiddle\r\n", "Invalid property value vaMiddle"},
    {"bad set member", "      FormatFlags = [ffBold, ffShiny]\r\n", "Invalid property value ffShiny"},
    {"wrong value kind", "      Enabled = 'yes'\r\n", "Invalid property value"},
    {"unknown sub-property", "      Font.Weight = 700\r\n", "Property Weight does not exist"},
};

class ReadErrors : public ComponentStream {
protected:
    static QByteArray Text(const char *faulty)
    {
        return QByteArray(kErrorTemplate).replace("FAULT", faulty);
    }
};

TEST_F(ReadErrors, YesSkipsExactlyTheFaultyValue)
{
    for (const ErrorCase &c : kErrors) {
        TTestLexer lexer;
        QStringList messages;
        ReadComponentText(&lexer, Text(c.faulty), {nullptr, nullptr, [&](const QString &m) {
                                                       messages.append(m);
                                                       return TReadErrorAnswer::Yes;
                                                   }});
        ASSERT_EQ(messages.size(), 1) << c.what;
        EXPECT_TRUE(messages[0].contains(QLatin1String(c.message))) << c.what << ": " << messages[0].toStdString();
        auto *style = ItemOf<TTestStyle>(lexer.Formats(), 0);
        EXPECT_EQ(style->FBgColor, clRed) << c.what << ": the next value in the item is read";
        EXPECT_EQ(lexer.FLexerName, "after") << c.what;
        EXPECT_EQ(lexer.findChildren<TTestLexer *>().size(), 1) << c.what;
        EXPECT_EQ(lexer.LoadedCalls, 1) << c.what;
    }
}

TEST_F(ReadErrors, NoStopsTheReadWithTheMessage)
{
    for (const ErrorCase &c : kErrors) {
        TTestLexer lexer;
        try {
            ReadComponentText(&lexer, Text(c.faulty), {nullptr, nullptr, [](const QString &) { return TReadErrorAnswer::No; }});
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const EReadError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << c.what;
        }
        EXPECT_EQ(lexer.FLexerName, "") << c.what << ": nothing after the fault is read";
        EXPECT_FALSE(lexer.IsLoading()) << c.what;
        EXPECT_EQ(lexer.LoadedCalls, 0) << c.what;
    }
}

TEST_F(ReadErrors, ObjectLevelErrors)
{
    struct Case {
        const char *what;
        QByteArray text;
        const char *message;
        const char *survivor; // the component read after the faulty one
    };
    const Case cases[] = {
        {"unknown class, its nested objects skipped too",
         "object L: TTestLexer\r\n  object A: TNoSuchClass\r\n    Foo = 1\r\n    object B: TTestLexer\r\n    end\r\n  end\r\n"
         "  object C: TTestLexer\r\n  end\r\nend\r\n",
         "Class TNoSuchClass not found", "C"},
        {"unknown method name",
         "object L: TTestLexer\r\n  OnChange = NoSuchMethod\r\n  object C: TTestLexer\r\n  end\r\nend\r\n",
         "Method NoSuchMethod not found", "C"},
        {"unresolved reference",
         "object L: TTestLexer\r\n  Sibling = Nobody\r\n  object C: TTestLexer\r\n  end\r\nend\r\n",
         "Component Nobody not found", "C"},
        {"name taken in the owner",
         "object L: TTestLexer\r\n  object C: TTestLexer\r\n  end\r\n  object c: TTestLexer\r\n    LexerName = 'lost'\r\n  end\r\nend\r\n",
         "A component named c already exists", "C"},
    };
    for (const Case &c : cases) {
        TTestLibrary library;
        QStringList messages;
        TTestLexer *lexer = new TTestLexer(&library);
        ReadComponentText(lexer, c.text, {&library, nullptr, [&](const QString &m) {
                                              messages.append(m);
                                              return TReadErrorAnswer::Yes;
                                          }});
        ASSERT_EQ(messages.size(), 1) << c.what;
        EXPECT_TRUE(messages[0].contains(QLatin1String(c.message))) << c.what << ": " << messages[0].toStdString();
        EXPECT_NE(FindComponent(&library, QString::fromLatin1(c.survivor)), nullptr) << c.what;
        EXPECT_EQ(library.findChildren<TTestLexer *>(Qt::FindDirectChildrenOnly).size(), 2) << c.what;
    }
}

TEST_F(ReadErrors, AllSilencesTheRestOfThatLoadOnly)
{
    const QByteArray text = "object L: TTestLexer\r\n  Bogus1 = 1\r\n  Bogus2 = 2\r\n  LexerName = 'x'\r\n  Bogus3 = 3\r\nend\r\n";
    int prompts = 0;
    TReadOptions options{nullptr, nullptr, [&](const QString &) {
                             ++prompts;
                             return TReadErrorAnswer::All;
                         }};
    TTestLexer lexer;
    ReadComponentText(&lexer, text, options);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(lexer.FLexerName, "x");
    ReadComponentText(&lexer, text, options);
    EXPECT_EQ(prompts, 2) << "the next load asks again";
}

TEST_F(ReadErrors, WithoutHandlerAnErrorRaises)
{
    TTestLexer lexer;
    EXPECT_THROW(ReadComponentText(&lexer, "object L: TTestLexer\r\n  Bogus = 1\r\nend\r\n"), EReadError);
}

TEST_F(ComponentStream, SyntaxErrorsRaiseBeforeAnythingChanges)
{
    TTestLexer lexer;
    lexer.FLexerName = QStringLiteral("kept");
    try {
        ReadComponentText(&lexer, "object L: TTestLexer\r\n  LexerName = 'new'\r\n  SkipSpaces = )\r\nend\r\n");
        FAIL() << "no exception";
    } catch (const EParserError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("on line 3"))) << e.Message().toStdString();
    }
    EXPECT_EQ(lexer.FLexerName, "kept");
}

TEST_F(ComponentStream, ReadingIntoAnOwnedComponentUsesTheOwnerAsRoot)
{
    TTestLibrary library;
    auto *target = new TTestLexer(&library);
    target->SetName(QStringLiteral("Target"));
    auto *other = new TTestLexer(&library);
    other->SetName(QStringLiteral("Other"));
    ReadComponentText(target, "object Target: TTestLexer\r\n  Sibling = Other\r\n  OnChange = TestLibChange\r\n  object Made: TTestLexer\r\n  end\r\nend\r\n");
    EXPECT_EQ(target->FSibling, other);
    EXPECT_TRUE(target->FOnChange.Assigned()) << "methods come from the owner";
    auto *made = qobject_cast<TTestLexer *>(FindComponent(&library, u"Made"));
    ASSERT_NE(made, nullptr) << "nested objects are owned by the root";
    EXPECT_EQ(made->LoadedCalls, 1);

    // Written with the owner as root, the reference is a plain name.
    EXPECT_TRUE(WriteComponentText(target).contains("  Sibling = Other\r\n"));
}

TEST_F(ComponentStream, OrderValuesPositionsAndBinaryAreAccepted)
{
    TTestLexer lexer;
    ReadComponentText(&lexer, "object L: TTestLexer [3]\r\n"
                              "  Formats = <\r\n    item [7]\r\n      DisplayName = 'a'\r\n    end\r\n    item\r\n      DisplayName = 'b'\r\n    end>\r\n"
                              "  LexerName = {0A0B\r\n    0C}\r\n"
                              "  FullRefreshSize = $10\r\n"
                              "end\r\n");
    ASSERT_EQ(lexer.Formats()->Count(), 2);
    EXPECT_EQ(ItemOf<TTestStyle>(lexer.Formats(), 1)->FDisplayName, "b");
    EXPECT_EQ(lexer.FLexerName, "") << "binary data is read and dropped";
    EXPECT_EQ(lexer.FFullRefreshSize, 16);
}

TEST_F(ComponentStream, EightBitBytesInQuotesAreDecoded)
{
    TTestLexer lexer;
    ReadComponentText(&lexer, "object L: TTestLexer\n  LexerName = 'caf\xE9 \x80'\nend\n");
    EXPECT_EQ(lexer.FLexerName, QString::fromUtf8("caf\u00e9 \u20ac"));
}

class TBadDefaults : public TComponent {
    Q_OBJECT
    Q_PROPERTY(bool Flag MEMBER FFlag)
    Q_PROPERTY(int Number MEMBER FNumber)
    Q_PROPERTY(QPoint Where MEMBER FWhere)
    Q_PROPERTY(QPoint Transient MEMBER FWhere STORED false)
    Q_CLASSINFO("default:Flag", "Maybe")
    Q_CLASSINFO("default:Numbre", "0")
    Q_CLASSINFO("default:Number", "'zero'")
public:
    using TComponent::TComponent;
    bool FFlag = false;
    int FNumber = 0;
    QPoint FWhere;
};

TEST_F(ComponentStream, ClassesAreCheckedForWhatCannotStream)
{
    for (const QMetaObject *cls : {&TTestFont::staticMetaObject, &TTestStyle::staticMetaObject, &TTestCondition::staticMetaObject,
                                   &TTestRule::staticMetaObject, &TTestLexer::staticMetaObject, &TTestLibrary::staticMetaObject})
        EXPECT_EQ(CheckPublishedProperties(cls), QStringList()) << cls->className();
    const QStringList problems = CheckPublishedProperties(&TBadDefaults::staticMetaObject);
    ASSERT_EQ(problems.size(), 4) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems.join('\n').contains("Numbre, which it does not publish"));
    EXPECT_TRUE(problems.join('\n').contains("TBadDefaults.Where has a type the streams do not know: QPoint"));
    TBadDefaults bad;
    EXPECT_THROW(WriteComponentText(&bad), Exception) << "a bad default is never taken silently";
}

TEST_F(ComponentStream, EnumerationsDeclaredInANamespace)
{
    TBorderHolder holder;
    holder.FBorder = TestEnums::blDash;
    holder.FOptions = TestEnums::TOptions(TestEnums::opOne) | TestEnums::opFour;
    const QByteArray text = WriteComponentText(&holder);
    EXPECT_TRUE(text.contains("  Border = blDash\r\n  Options = [opOne, opFour]\r\n")) << text.toStdString();
    TBorderHolder back;
    ReadComponentText(&back, text);
    EXPECT_EQ(back.FBorder, TestEnums::blDash);
    EXPECT_EQ(back.FOptions, holder.FOptions);
    EXPECT_EQ(CheckPublishedProperties(&TBorderHolder::staticMetaObject), QStringList());
}

TEST_F(ComponentStream, AssignCopiesPublishedProperties)
{
    TTestLexer source;
    auto *style = ItemOf<TTestStyle>(source.Formats(), 0);
    style->FBgColor = clYellow;
    style->Font()->FName = QStringLiteral("Mono");
    TTestLexer dest;
    dest.Formats()->Assign(source.Formats());
    auto *copy = ItemOf<TTestStyle>(dest.Formats(), 0);
    EXPECT_NE(copy, style);
    EXPECT_EQ(copy->FBgColor, clYellow);
    EXPECT_EQ(copy->Font()->FName, "Mono");
    EXPECT_NE(copy->Font(), style->Font()) << "an owned font is copied, not shared";
}

} // namespace

#include "ComponentStream_test.moc"
