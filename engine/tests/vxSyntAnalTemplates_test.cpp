// Code templates: lookup by name and the code's text through the component text stream.

#include "vxSyntAnalTokenize.h"

#include <gtest/gtest.h>

namespace {

// The returned item belongs to the collection; the tests use the pointer to check identity, not
// just equal text.
TCodeTemplate *AddTemplate(TCodeTemplates &Templates, const QString &Name, const QStringList &Code)
{
    TCodeTemplate *item = Templates.Add();
    item->SetName(Name);
    item->Code()->AddStrings(Code);
    return item;
}

TEST(CodeTemplates, TemplateByNameIgnoresCase)
{
    TCodeTemplates templates;
    TCodeTemplate *forLoop = AddTemplate(templates, "for", {"for ($i = 0; $i < |; $i++) {", "}"});
    TCodeTemplate *firstIf = AddTemplate(templates, "if", {"if (|) {", "}"});
    AddTemplate(templates, "IF", {"if (|):", "endif;"});
    // The literal is split because a hex escape takes every hex digit that follows, and "b" and
    // "e" are such digits.
    TCodeTemplate *umlaut = AddTemplate(templates, QString::fromUtf8("\xC3\xBC" "ber"), {"x"});

    // Besides case, the table pins down that a prefix ("fo") and a longer word ("fore") find
    // nothing, and that case is ignored outside ASCII too.
    const std::vector<std::pair<QString, TCodeTemplate *>> cases = {
        {"for", forLoop}, {"FOR", forLoop}, {"For", forLoop},
        {"if", firstIf}, {"If", firstIf}, // the first of two equal names
        {QString::fromUtf8("\xC3\x9C" "BER"), umlaut},
        {"fo", nullptr}, {"fore", nullptr}, {"", nullptr}};
    for (const auto &[word, expected] : cases)
        EXPECT_EQ(templates.TemplateByName(word), expected) << word.toStdString();
}

TEST(CodeTemplates, NameIsTheDisplayName)
{
    TCodeTemplates templates;
    TCodeTemplate *item = templates.Add();
    item->SetName(QStringLiteral("while"));
    EXPECT_EQ(item->DisplayName(), "while");
}

TEST(CodeTemplates, AssignCopiesNameDescriptionFlagAndLines)
{
    TCodeTemplates templates;
    TCodeTemplate *from = AddTemplate(templates, "fn", {"function |()", "{", "}"});
    from->SetDescription(QStringLiteral("function declaration"));
    from->SetAdvanced(true);
    TCodeTemplate *to = templates.Add();
    to->Assign(from);
    EXPECT_EQ(to->Name(), "fn");
    EXPECT_EQ(to->Description(), "function declaration");
    EXPECT_TRUE(to->Advanced());
    EXPECT_EQ(to->Code()->ToStringList(), from->Code()->ToStringList());
    // Compares the two pointers: with a shared list the check above would pass, but editing one
    // template would change the other.
    EXPECT_NE(to->Code(), from->Code()) << "the lines are copied, not shared";
}

// Non-ASCII text in a template's code is written as character codes (the stream text is pure
// ASCII) and comes back unchanged.
TEST(CodeTemplates, CodeKeepsNonAsciiTextThroughTheStream)
{
    // Each line tests something else: characters outside ASCII, a surrogate pair with a tab, an
    // empty line that must not vanish, and both kinds of quote.
    const QStringList code = {QString::fromUtf8("echo '\xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC';"),
                              QString::fromUtf8("// \xE2\x98\x83 \xF0\x9F\x98\x80 tab\there"), QString(),
                              QStringLiteral("it's \"quoted\"")};
    TComponent owner;
    auto *lexer = new TSyntAnalyzer(&owner);
    lexer->SetName(QStringLiteral("Php"));
    TCodeTemplate *item = AddTemplate(*lexer->CodeTemplates(), "echo", code);
    item->SetDescription(QString::fromUtf8("Ausgabe mit \xC3\x9Cmlauten"));
    item->SetAdvanced(true);

    const QByteArray text = lexer->SaveToText();
    // Bytes from 128 up fail whether char is signed or not: as negative values they are below 32,
    // as positive ones above 126.
    for (char c : text)
        ASSERT_TRUE(c == '\r' || c == '\n' || (c >= 32 && c < 127)) << "byte " << int(static_cast<unsigned char>(c));
    // 8364 is the decimal code of the euro sign, U+20AC, in the first line.
    EXPECT_TRUE(text.contains("#8364")) << text.toStdString();

    auto *copy = new TSyntAnalyzer(&owner);
    copy->SetName(QStringLiteral("Copy"));
    copy->LoadFromText(text);
    ASSERT_EQ(copy->CodeTemplates()->Count(), 1);
    const TCodeTemplate *loaded = copy->CodeTemplates()->GetItems(0);
    EXPECT_EQ(loaded->Name(), "echo");
    EXPECT_EQ(loaded->Description(), item->Description());
    EXPECT_TRUE(loaded->Advanced());
    EXPECT_EQ(loaded->Code()->ToStringList(), code);
    // The name is the one thing that differs between the two lexers, so it is swapped before
    // comparing.
    EXPECT_EQ(copy->SaveToText(), QByteArray(text).replace("object Php:", "object Copy:")) << "written again byte for byte";
}

} // namespace
