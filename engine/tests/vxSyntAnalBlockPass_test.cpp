// The block pass passes over rules that cannot apply at the newest token, and the word lists
// of conditions compare case-folded words. With the shipped lexers the analysis is the same as
// when every rule is asked at every token; every change of the rules that alters what the pass
// may pass over is followed; case-insensitive word tests agree with a case-insensitive compare;
// masks see only the token's own text.

#include "AnalysisCompare.h"
#include "ShippedLexerLibrary.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalTokenize.h"
#include "vxUpdateScope.h"

#include "AtomicFile.h"
#include "ScriptedPrompts.h"

#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

using namespace synttest;

namespace {

using Cond = TSingleTagCondition;
using Rule = TTagBlockCondition;

constexpr int ttWord = 1;
constexpr int ttNumber = 2;
constexpr int ttSymbol = 3;

uint TypeBit(int Type) { return 1u << Type; }

TSingleTagCondition *AddCond(Rule *R, const QString &Words, Cond::TTagConditionType Type, uint TokenTypes)
{
    TSingleTagCondition *c = R->ConditionList()->Add();
    c->SetTagText(Words);
    c->SetCondType(Type);
    c->SetTokenTypes(TokenTypes);
    return c;
}

Rule *AddRule(TSyntAnalyzer &Lexer, const QString &Name, Rule::TTagBlockType Type)
{
    Rule *r = Lexer.BlockRules()->Add();
    r->SetDisplayName(Name);
    r->SetBlockType(Type);
    return r;
}

// "rule:text" per token, and "range rule:start-end" per range.
std::string Analyse(TSyntAnalyzer &Lexer, const QString &Text)
{
    TSyntMemoStrings lines;
    lines.SetTextStr(Text);
    TClientSyntAnalyzer client(&Lexer, nullptr, [&lines] { return &lines; });
    client.CompleteAnalysis();
    QStringList words;
    for (int i = 0; i < client.GetTokenCount(); ++i) {
        const TSyntToken *t = client.GetTokens(i);
        words << QStringLiteral("%1:%2").arg(t->Rule ? t->Rule->DisplayName() : QString(), client.GetTokenStr(i));
    }
    for (int i = 0; i < client.GetRangeCount(); ++i) {
        const TTextRange *r = client.GetRanges(i);
        words << QStringLiteral("range %1:%2-%3").arg(r->Rule->DisplayName()).arg(r->StartIdx).arg(r->EndIdx);
    }
    return words.join(u' ').toStdString();
}

// ---- The shipped library ---------------------------------------------------------------------

// The shipped library, loaded twice. In the second copy every block rule has a handler that
// leaves the match as it is: a rule with a handler is never passed over, so that copy asks every
// rule at every token.
struct TwoLibraries {
    ShippedLibrary Filtered;
    ShippedLibrary Plain;

    TwoLibraries()
    {
        const TMethod keep(QStringLiteral("Keep"),
                           std::function<TBlockCheckEvent>([](Rule *, TClientSyntAnalyzer *, const QString &, int &, bool &) {}));
        for (int i = 0; i < Plain.Library->AnalyzerCount(); ++i) {
            TBlockRuleCollection *rules = Plain.Library->Analyzers(i)->BlockRules();
            for (int r = 0; r < rules->Count(); ++r)
                if (!rules->GetItems(r)->OnBlockCheck().Assigned())
                    rules->GetItems(r)->SetOnBlockCheck(keep);
        }
    }
};

void ExpectSameAnalysis(TwoLibraries &Libs, const QString &LexerName, const QString &Text, const QString &What)
{
    TSyntAnalyzer *filtered = Libs.Filtered.Lexer(LexerName);
    TSyntAnalyzer *plain = Libs.Plain.Lexer(LexerName);
    ASSERT_TRUE(filtered && plain) << LexerName.toStdString();
    synttest::ExpectSameAnalysis(plain, filtered, Text, What + QStringLiteral(" with ") + LexerName);
}

// Each lexer on each sample, and random pieces of them strung together through the PHP and the
// HTML lexers (which reach all the embedded ones).
TEST(BlockPassLibrary, SamplesAndMixesGiveTheSameAnalysis)
{
    TwoLibraries libs;
    QString all;
    for (const LibrarySample &sample : kLibrarySamples) {
        const QString text = ReadSample(sample.Sample);
        ASSERT_FALSE(text.isEmpty()) << sample.Sample;
        all += text;
        for (const LibrarySample &lexer : kLibrarySamples) {
            ExpectSameAnalysis(libs, QLatin1String(lexer.Lexer), text, QLatin1String(sample.Sample));
            if (HasFatalFailure())
                return;
        }
    }
    const QString strays = QString::fromUtf16(u"<>?$#/*\"'`\\\r\n\t {}()[];:=-!&|\u00E9\u212A\U0001F600");
    std::mt19937 random(29);
    for (int round = 0; round < 30; ++round) {
        QString text;
        for (int piece = 0; piece < 12; ++piece) {
            const int from = std::uniform_int_distribution<int>(0, int(all.size()) - 1)(random);
            const int len = std::uniform_int_distribution<int>(1, 80)(random);
            text += all.mid(from, len);
            text += strays[std::uniform_int_distribution<int>(0, int(strays.size()) - 1)(random)];
        }
        for (const char *lexer : {"SyntAnal16", "SyntAnalyzer9"}) {
            ExpectSameAnalysis(libs, QLatin1String(lexer), text, QStringLiteral("random text %1").arg(round));
            if (HasFatalFailure())
                return;
        }
    }
}

// Real PHP code: a spread of the files of a large library from the system's packages
// (LEXLIB_CORPUS_ALL=1: all of them).
TEST(BlockPassLibrary, RealPhpFilesGiveTheSameAnalysis)
{
    const QStringList files = synttest::PhpCorpusFiles();
    REQUIRE_PHP_CORPUS(files);
    TwoLibraries libs;
    const qsizetype step = qEnvironmentVariableIsSet("LEXLIB_CORPUS_ALL") ? 1 : std::max<qsizetype>(1, files.size() / 60);
    for (qsizetype f = 0; f < files.size(); f += step) {
        ExpectSameAnalysis(libs, QStringLiteral("SyntAnal16"), QString::fromUtf8(platform::ReadWholeFile(files[f])), files[f]);
        if (HasFatalFailure())
            return;
    }
}

// What the pass knows of each rule is worked out once; each step changes one thing it depends
// on and the analysis must show the change (a stale answer keeps the previous line's result).
TEST(BlockPassEntries, RuleChangesAreFollowed)
{
    for (const bool deferred : {true, false}) {
        SCOPED_TRACE(deferred ? "deferred block pass" : "block pass after each token");
        TSyntAnalyzer lexer;
        lexer.SetAlwaysSyncBlockAnal(!deferred);
        AddTokenRule(lexer, QStringLiteral("Word"), QStringLiteral("[a-z]+"), ttWord);
        AddTokenRule(lexer, QStringLiteral("Number"), QStringLiteral("\\d+"), ttNumber);
        AddTokenRule(lexer, QStringLiteral("Symbol"), QStringLiteral("[^\\w\\s]"), ttSymbol);
        const QString text = QStringLiteral("ab 12 cd ; 34");

        Rule *tag = AddRule(lexer, QStringLiteral("Tag"), Rule::btTagDetect);
        TSingleTagCondition *first = AddCond(tag, QString(), Cond::tcEqual, TypeBit(ttNumber));
        Rule *other = nullptr;
        TSingleTagCondition *added = nullptr;
        TSingleTagCondition *words = nullptr;

        struct Step {
            const char *What;
            std::function<void()> Change;
            const char *Analysis;
        };
        const Step steps[] = {
            {"as built", [] {}, "Word:ab Tag:12 Word:cd Symbol:; Tag:34"},
            {"other types", [&] { first->SetTokenTypes(TypeBit(ttWord)); }, "Tag:ab Number:12 Tag:cd Symbol:; Number:34"},
            {"negated", [&] { first->SetCondType(Cond::tcNotEqual); }, "Word:ab Tag:12 Word:cd Tag:; Tag:34"},
            {"a mask",
             [&] {
                 first->SetCondType(Cond::tcMask);
                 first->SetTagText(QStringLiteral("c"));
             },
             "Word:ab Number:12 Tag:cd Symbol:; Number:34"},
            {"a condition added before it",
             [&] {
                 added = AddCond(tag, QStringLiteral(";"), Cond::tcEqual, TypeBit(ttSymbol));
                 added->SetIndex(0);
             },
             "Word:ab Number:12 Word:cd Tag:; Number:34"},
            {"the tag one token later", [&] { tag->SetIdentIndex(-1); }, "Word:ab Number:12 Word:cd Symbol:; Tag:34"},
            {"the first condition a skip",
             [&] {
                 added->SetCondType(Cond::tcSkip);
                 added->SetTokenTypes(TypeBit(ttNumber));
                 tag->SetIdentIndex(0);
             },
             "Word:ab Number:12 Tag:cd Symbol:; Number:34"},
            {"the mask removed", [&] { delete first; }, "Word:ab Tag:12 Word:cd Symbol:; Tag:34"},
            {"all conditions removed", [&] { delete added; }, "Word:ab Number:12 Word:cd Symbol:; Number:34"},
            {"a handler accepts every token",
             [&] {
                 tag->SetOnBlockCheck(TMethod(QStringLiteral("All"),
                                              std::function<TBlockCheckEvent>([](Rule *, TClientSyntAnalyzer *, const QString &, int &, bool &Accept) { Accept = true; })));
             },
             "Tag:ab Tag:12 Tag:cd Tag:; Tag:34"},
            {"a rule added after it",
             [&] {
                 tag->SetOnBlockCheck(TMethod());
                 first = AddCond(tag, QString(), Cond::tcEqual, TypeBit(ttNumber));
                 tag->SetCancelNextRules(true);
                 other = AddRule(lexer, QStringLiteral("Other"), Rule::btTagDetect);
                 AddCond(other, QString(), Cond::tcEqual, TypeBit(ttNumber));
                 other->SetCancelNextRules(true);
             },
             "Word:ab Tag:12 Word:cd Symbol:; Tag:34"},
            {"that rule moved first", [&] { other->SetIndex(0); }, "Word:ab Other:12 Word:cd Symbol:; Other:34"},
            {"the conditions of that rule replaced",
             [&] {
                 TUpdateScope update(*other->ConditionList());
                 other->ConditionList()->Clear();
                 words = AddCond(other, QStringLiteral("cd"), Cond::tcEqual, TypeBit(ttWord));
             },
             "Word:ab Tag:12 Other:cd Symbol:; Tag:34"},
            {"other words", [&] { words->SetTagText(QStringLiteral("ab zz")); }, "Other:ab Tag:12 Word:cd Symbol:; Tag:34"},
            {"the words in capitals", [&] { words->SetTagText(QStringLiteral("AB CD")); }, "Word:ab Tag:12 Word:cd Symbol:; Tag:34"},
            {"case ignored", [&] { words->SetIgnoreCase(true); }, "Other:ab Tag:12 Other:cd Symbol:; Tag:34"},
            {"a word list changed in place",
             [&] {
                 words->TagList()->Clear();
                 words->TagList()->Add(QStringLiteral("Ab"));
             },
             "Other:ab Tag:12 Word:cd Symbol:; Tag:34"},
            {"that rule removed", [&] { delete other; }, "Word:ab Tag:12 Word:cd Symbol:; Tag:34"},
        };
        for (const Step &step : steps) {
            step.Change();
            EXPECT_EQ(Analyse(lexer, text), std::string(step.Analysis)) << step.What;
        }
    }
}

// Offsets decide which token the first condition looks at; changing them must move that look.
TEST(BlockPassEntries, OffsetChangesAreFollowed)
{
    TSyntAnalyzer lexer;
    lexer.SetAlwaysSyncBlockAnal(true);
    AddTokenRule(lexer, QStringLiteral("Word"), QStringLiteral("[a-z]+"), ttWord);
    AddTokenRule(lexer, QStringLiteral("Number"), QStringLiteral("\\d+"), ttNumber);
    AddTokenRule(lexer, QStringLiteral("Symbol"), QStringLiteral("[^\\w\\s]"), ttSymbol);
    const QString text = QStringLiteral("a 1 ; b");
    Rule *open = AddRule(lexer, QStringLiteral("Open"), Rule::btRangeStart);
    AddCond(open, QString(), Cond::tcEqual, TypeBit(ttNumber));
    open->SetNoEndRule(true);

    struct Step {
        const char *What;
        std::function<void()> Change;
        const char *Analysis;
    };
    const Step steps[] = {
        {"as built", [] {}, "Word:a Number:1 Symbol:; Word:b range Open:1-1"},
        {"a later key token", [&] { open->SetBlockOffset(-1); }, "Word:a Number:1 Symbol:; Word:b range Open:2-1"},
        {"matched from the end of the conditions", [&] { open->SetRefToCondEnd(true); }, "Word:a Number:1 Symbol:; Word:b"},
        {"the key token back", [&] { open->SetBlockOffset(0); }, "Word:a Number:1 Symbol:; Word:b range Open:1-1"},
        {"an identifier two tokens later",
         [&] {
             open->SetRefToCondEnd(false);
             open->SetIdentIndex(-2);
         },
         "Word:a Number:1 Symbol:; Word:b range Open:1-1"},
        {"a line-break rule drops the key offset",
         [&] {
             open->SetIdentIndex(0);
             open->SetBlockOffset(-1);
             open->SetBlockType(Rule::btLineBreak);
             open->SetBlockType(Rule::btRangeStart);
         },
         "Word:a Number:1 Symbol:; Word:b range Open:1-1"},
    };
    for (const Step &step : steps) {
        step.Change();
        EXPECT_EQ(Analyse(lexer, text), std::string(step.Analysis)) << step.What;
    }
}

// Words compared without regard to case give what a case-insensitive compare gives, for plain
// ASCII and for letters whose folding leaves ASCII or the basic plane.
TEST(BlockPassWords, IgnoreCaseAgreesWithCaseInsensitiveCompare)
{
    struct Case {
        const char16_t *Words;
        const char16_t *Token;
        bool IgnoreCase;
    };
    const Case cases[] = {
        {u"function class", u"FUNCTION", true},
        {u"function class", u"FUNCTION", false},
        {u"Function", u"function", true},
        {u"Function", u"function", false},
        {u"function", u"functio", true},
        {u"function", u"functions", true},
        {u"a b c", u"B", true},
        {u"a b c", u"", true},
        {u"k", u"\u212A", true},              // Kelvin sign
        {u"\u212A", u"K", true},
        {u"stra\u00DFe", u"STRA\u00DFE", true},
        {u"stra\u00DFe", u"STRASSE", true},
        {u"\u03C3\u03BF\u03C6\u03CC\u03C2", u"\u03A3\u039F\u03A6\u038C\u03A3", true}, // final sigma
        {u"\U00010428", u"\U00010400", true},  // a letter beyond the basic plane
        {u"\U00010428", u"\U00010400", false},
        {u"[ ] { }", u"{", true},
        {u"_x9", u"_X9", true},
        {u"@at", u"`AT", true},               // neighbours of the letters are no letters
    };
    for (const Case &c : cases) {
        const QString words = QString::fromUtf16(c.Words);
        const QString token = QString::fromUtf16(c.Token);
        const Qt::CaseSensitivity cs = c.IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
        bool expected = false;
        for (const QString &word : words.split(u' ', Qt::SkipEmptyParts))
            expected = expected || QString::compare(word, token, cs) == 0;

        TSingleTagCondition cond;
        cond.SetIgnoreCase(c.IgnoreCase);
        cond.SetTagText(words);
        const QString text = QStringLiteral("<") + token + QStringLiteral(">");
        const TSyntToken tok(nullptr, 1, 1 + int(token.size()), 0);
        EXPECT_EQ(cond.CheckToken(text, tok), expected) << words.toStdString() << " / " << token.toStdString();
        cond.SetCondType(Cond::tcNotEqual);
        EXPECT_EQ(cond.CheckToken(text, tok), !expected) << "negated: " << words.toStdString() << " / " << token.toStdString();

        // The case switched after the words were given reorders and refolds them.
        TSingleTagCondition late;
        late.SetTagText(words);
        late.SetIgnoreCase(c.IgnoreCase);
        EXPECT_EQ(late.CheckToken(text, tok), expected) << "case set late: " << words.toStdString() << " / " << token.toStdString();
    }
}

// A mask sees the token's text alone, not what follows it in the document.
TEST(BlockPassWords, MasksSeeOnlyTheToken)
{
    struct Case {
        const char *Mask;
        const char *Text;
        int Start;
        int End;
        bool Expected;
    };
    const Case cases[] = {
        {"ab$", "abc", 0, 2, true},
        {"ab(?=c)", "abc", 0, 2, false},
        {"b", "abc", 1, 2, true},
        {"a", "abc", 1, 2, false},     // anchored at the token's start
        {"\\w+", "a bc", 2, 4, true},
        {"x|bc", "xbc", 1, 3, true},
        {"c", "abc", 1, 3, false},
    };
    for (const Case &c : cases) {
        TSingleTagCondition cond;
        cond.SetCondType(Cond::tcMask);
        cond.SetTagText(QLatin1String(c.Mask));
        const TSyntToken tok(nullptr, c.Start, c.End, 0);
        EXPECT_EQ(cond.CheckToken(QLatin1String(c.Text), tok), c.Expected) << c.Mask << " on " << c.Text;
    }
}

} // namespace
