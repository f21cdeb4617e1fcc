// The tokenizer passes over token rules whose expression cannot begin with the character at
// hand. With the shipped lexers, on their samples, on real PHP code and on random mixes of the
// samples, a full analysis with that filter gives the same tokens and ranges as one where every
// rule is tried at every position.

#include "vxSyntAnalTokenize.h"

#include "AnalysisCompare.h"
#include "ShippedLexerLibrary.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLibrary.h"

#include "AtomicFile.h"
#include "ScriptedPrompts.h"

#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace synttest;

namespace {

// The shipped library, loaded twice: one copy keeps the filter, the other tries every rule.
struct TwoLibraries {
    ShippedLibrary Filtered;
    ShippedLibrary Plain;

    TwoLibraries()
    {
        for (int i = 0; i < Plain.Library->AnalyzerCount(); ++i) {
            TTokenRuleCollection *rules = Plain.Library->Analyzers(i)->TokenRules();
            for (int r = 0; r < rules->Count(); ++r)
                rules->GetItems(r)->SetStartFilter(false);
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

// Each lexer on each sample, so that every lexer also meets text of other languages.
TEST(TokenizerStartFilter, SamplesGiveTheSameAnalysis)
{
    TwoLibraries libs;
    for (const LibrarySample &lexer : kLibrarySamples)
        for (const LibrarySample &sample : kLibrarySamples) {
            const QString text = ReadSample(sample.Sample);
            ASSERT_FALSE(text.isEmpty()) << sample.Sample;
            ExpectSameAnalysis(libs, QLatin1String(lexer.Lexer), text, QLatin1String(sample.Sample));
            if (HasFatalFailure())
                return;
        }
}

// Random pieces of every sample strung together, with stray characters between them, through the
// PHP and the HTML lexers (which reach all the embedded ones).
TEST(TokenizerStartFilter, RandomTextGivesTheSameAnalysis)
{
    TwoLibraries libs;
    QString all;
    for (const LibrarySample &sample : kLibrarySamples)
        all += ReadSample(sample.Sample);
    ASSERT_FALSE(all.isEmpty());
    const QString strays = QString::fromUtf16(u"<>?$#/*\"'`\\\r\n\t {}()[];:=-!&|\u00E9\u212A\U0001F600\u2028");
    std::mt19937 random(91);
    for (int round = 0; round < 40; ++round) {
        QString text;
        for (int piece = 0; piece < 12; ++piece) {
            const int from = std::uniform_int_distribution<int>(0, int(all.size()) - 1)(random);
            const int len = std::uniform_int_distribution<int>(1, 60)(random);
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

// Real PHP code: a spread of the files of a large library from the system's packages.
TEST(TokenizerStartFilter, RealPhpFilesGiveTheSameAnalysis)
{
    const QStringList files = synttest::PhpCorpusFiles();
    REQUIRE_PHP_CORPUS(files);
    TwoLibraries libs;
    const qsizetype step = std::max<qsizetype>(1, files.size() / 60);
    for (qsizetype f = 0; f < files.size(); f += step) {
        ExpectSameAnalysis(libs, QStringLiteral("SyntAnal16"), QString::fromUtf8(platform::ReadWholeFile(files[f])), files[f]);
        if (HasFatalFailure())
            return;
    }
}

// The tokenizer keeps, per character, which rules may begin with it. Every change that alters
// that answer is followed: a new expression, a rule moved, added or removed, a handler given,
// the filter switched off.
TEST(TokenizerStartFilter, RuleChangesAreFollowed)
{
    TSyntAnalyzer lexer;
    TTokenRule *word = synttest::AddTokenRule(lexer, QStringLiteral("Word"), QStringLiteral("[a-z]+"));
    TTokenRule *number = synttest::AddTokenRule(lexer, QStringLiteral("Number"), QStringLiteral("\\d+"));
    const QString text = QStringLiteral("ab 12 #x");
    auto tokens = [&lexer, &text] {
        synttest::TTokenizeRun run(&lexer, text);
        run.RunToEnd();
        return run.Describe().toStdString();
    };

    struct Step {
        const char *What;
        std::function<void()> Change;
        const char *Tokens;
    };
    TTokenRule *hash = nullptr;
    const Step steps[] = {
        {"as built", [] {}, "Word:ab Number:12 Word:x"},
        {"a new expression", [&] { number->SetExpression(QStringLiteral("\\d|\\#")); }, "Word:ab Number:1 Number:2 Number:# Word:x"},
        {"a rule moved first", [&] { number->SetIndex(0); }, "Word:ab Number:1 Number:2 Number:# Word:x"},
        {"a rule added",
         [&] {
             hash = synttest::AddTokenRule(lexer, QStringLiteral("Hash"), QStringLiteral("\\#\\w+"));
             hash->SetIndex(0);
         },
         "Word:ab Number:1 Number:2 Hash:#x"},
        {"a handler that makes a token of one character anywhere",
         [&] {
             word->SetOnMatchToken(TMethod(QStringLiteral("One"), std::function<TMatchTokenEvent>([](TTokenRule *, TParserResults *, const QString &, int, int &Len) { Len = 1; })));
             word->SetIndex(0);
         },
         "Word:a Word:b Word:1 Word:2 Word:# Word:x"},
        {"the handler taken away", [&] { word->SetOnMatchToken(TMethod()); }, "Word:ab Number:1 Number:2 Hash:#x"},
        {"a rule removed", [&] { delete hash; }, "Word:ab Number:1 Number:2 Number:# Word:x"},
        {"the filter off", [&] { number->SetStartFilter(false); }, "Word:ab Number:1 Number:2 Number:# Word:x"},
    };
    for (const Step &step : steps) {
        step.Change();
        EXPECT_EQ(tokens(), std::string(step.Tokens)) << step.What;
    }
}

} // namespace
