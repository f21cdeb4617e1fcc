// Recorded-paint goldens: the sample text of every lexer of the shipped library painted on the
// fixed-metrics recording canvas, its draw calls compared with a file under
// editor/tests/data/paint-goldens/. They guard the layout and painting code against any change of
// picture while it is reworked: a difference is a fault unless the picture was meant to change.
//
// Regenerating: run this test with PAINT_GOLDENS_UPDATE=1 in the environment; it writes every
// golden anew (into the source tree) instead of comparing. Review the diff before committing it.
// A missing golden fails under CI (CI set); elsewhere it is written and the case skipped.

#include "AnalysisTestSupport.h"
#include "PaintTestSupport.h"


#include "vxSyntAnalLibrary.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using Library = synttest::ShippedLibrary;

QString GoldenDir() { return synttest::SourceDir() + QStringLiteral("/editor/tests/data/paint-goldens/"); }

bool Regenerating() { return !qEnvironmentVariableIsEmpty("PAINT_GOLDENS_UPDATE"); }

// How a sample is shown: the plain first screen, and a screen with a selection, the last fold
// collapsed and the lines wrapped (the fold mark, selection and sub-line paths of the painter).
struct Scene {
    const char *Name;
    bool FoldSelectWrap;
};
constexpr Scene kScenes[] = {{"plain", false}, {"folded", true}};

struct GoldenCase {
    synttest::LibrarySample Sample;
    Scene View;
};

std::vector<GoldenCase> AllCases()
{
    std::vector<GoldenCase> cases;
    for (const synttest::LibrarySample &sample : synttest::kLibrarySamples)
        for (const Scene &scene : kScenes)
            cases.push_back({sample, scene});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<GoldenCase> &Info)
{
    QString sample = QString::fromLatin1(Info.param.Sample.Sample);
    sample.replace(QLatin1Char('.'), QLatin1Char('_'));
    return (sample + QLatin1Char('_') + QLatin1String(Info.param.View.Name)).toStdString();
}

// The last line Memo can fold (an inner block, so the rest of the sample stays in view), or -1.
int LastFoldableLine(TCustomSyntaxMemo &Memo)
{
    for (int line = Memo.LineCount() - 1; line >= 0; --line)
        if (Memo.GetLineCollapseState(line) == 0)
            return line;
    return -1;
}

class PaintGolden : public memotest::WithApp, public ::testing::TestWithParam<GoldenCase> {
protected:
    Library Lib;
    TSyntaxMemo Memo;
    TRecordingCanvas Canvas;

    // The golden's text: the recorded calls, one a line, after a header naming the case.
    QString Record()
    {
        const GoldenCase &c = GetParam();
        painttest::Resize(Memo, 640, 400);
        layouttest::UseFixedMetrics(Memo);
        Memo.GetLines()->SetTextStr(synttest::ReadSample(c.Sample.Sample));
        Memo.SetSyntaxAnalyzer(Lib.Lexer(QLatin1String(c.Sample.Lexer)));
        EXPECT_TRUE(memotest::Analyzed(Memo)) << c.Sample.Sample;
        if (c.View.FoldSelectWrap) {
            const int fold = LastFoldableLine(Memo);
            if (fold >= 0)
                Memo.ToggleCollapse(fold);
            Memo.SetSelRange(Memo.LineIndex(1) + 2, 40);
            layouttest::WrapAt(Memo, 40);
        }
        const QStringList log = painttest::PaintLog(Memo, Canvas);
        return QStringLiteral("# %1 (%2), %3\n").arg(QLatin1String(c.Sample.Sample), QLatin1String(c.Sample.Lexer),
                                                     QLatin1String(c.View.Name))
             + log.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
};

// The first line where Expected and Actual part, for a readable message.
std::string FirstDifference(const QString &Expected, const QString &Actual)
{
    const QStringList e = Expected.split(QLatin1Char('\n'));
    const QStringList a = Actual.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(e.size(), a.size()); ++i) {
        const QString left = i < e.size() ? e[i] : QStringLiteral("<end>");
        const QString right = i < a.size() ? a[i] : QStringLiteral("<end>");
        if (left != right)
            return QStringLiteral("line %1: expected \"%2\", painted \"%3\"").arg(i + 1).arg(left, right).toStdString();
    }
    return "same lines";
}

TEST_P(PaintGolden, PaintsTheRecordedCalls)
{
    const QString painted = Record();
    const QString file = GoldenDir() + QString::fromStdString(CaseName({GetParam(), 0})) + QStringLiteral(".txt");
    if (!Regenerating() && !QFile::exists(file) && !qEnvironmentVariableIsEmpty("CI"))
        FAIL() << "no golden " << file.toStdString() << " (run with PAINT_GOLDENS_UPDATE=1 to write it)";
    if (Regenerating() || !QFile::exists(file)) {
        QDir().mkpath(GoldenDir());
        platform::WriteFileAtomically(file, painted.toUtf8());
        GTEST_SKIP() << "golden written: " << file.toStdString();
    }
    const QString golden = QString::fromUtf8(platform::ReadWholeFile(file));
    EXPECT_TRUE(golden == painted) << file.toStdString() << ": " << FirstDifference(golden, painted);
}

INSTANTIATE_TEST_SUITE_P(Samples, PaintGolden, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace
