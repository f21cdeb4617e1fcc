#pragma once
// What several benchmarks measure with or feed in: the process's memory figures, percentiles of
// samples, and a long line of generated minified JavaScript.

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace benchsupport {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when missing.
inline long StatusKb(const char *Field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(Field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// Starts the peak resident set (VmHWM) again from the current one.
inline void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// The sample at Fraction (0..1) of the sorted samples; 0 without any.
inline double Percentile(std::vector<double> Samples, double Fraction)
{
    if (Samples.empty())
        return 0;
    std::sort(Samples.begin(), Samples.end());
    return Samples[std::min(Samples.size() - 1, std::size_t(double(Samples.size()) * Fraction))];
}

// About Bytes characters of minified script on one line, the same on every run.
inline QString MinifiedJavaScript(int Bytes)
{
    QString text;
    text.reserve(Bytes + 200);
    QRandomGenerator random(3);
    int i = 0;
    while (text.size() < Bytes) {
        switch (random.bounded(6)) {
        case 0: text += QStringLiteral("function f%1(a,b){return a+b*%1;}").arg(i); break;
        case 1: text += QStringLiteral("var v%1=\"str%1\";").arg(i); break;
        case 2: text += QStringLiteral("if(v%1>%1){x.y(v%1,[1,2,3]);}else{z=null;}").arg(i); break;
        case 3: text += QStringLiteral("for(var k=0;k<%1;k++){s+=k;}").arg(i % 100); break;
        case 4: text += QStringLiteral("o.p%1={a:1,b:'t',c:true};").arg(i); break;
        default: text += QStringLiteral("/*c%1*/").arg(i); break;
        }
        ++i;
    }
    return text;
}

inline double Ms(const QElapsedTimer &Timer) { return double(Timer.nsecsElapsed()) / 1e6; }

// Times Undo and then Redo of the edit just made, checking untimed that Undo gave the original text
// back; false (with the benchmark's error set) when it did not.
template <class TMemo>
bool TimeUndoRedo(benchmark::State &State, TMemo &Memo, const QString &Original, double &UndoMs, double &RedoMs)
{
    QElapsedTimer timer;
    timer.start();
    Memo.Undo();
    UndoMs = Ms(timer);
    State.PauseTiming();
    if (Memo.GetLines()->GetTextStr() != Original) {
        State.SkipWithError("the text after Undo differs from the original");
        return false;
    }
    State.ResumeTiming();
    timer.start();
    Memo.Redo();
    RedoMs = Ms(timer);
    return true;
}

} // namespace benchsupport
