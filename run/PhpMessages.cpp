/*
 * Turns the text a PHP run writes into message records, one line at a time. Feed cuts the pieces
 * at line breaks and hands whole lines to ReadLine, which knows the one-line form and the opening
 * line of an uncaught exception. The latter is held in FUncaught until its "thrown" line, another
 * message or Finish releases it, so at most one is waiting. A caller feeds the pieces in order and
 * calls Finish when the output ends; Reset drops both kept parts without reporting them.
 */
#include "PhpMessages.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace run {

namespace {

// The order in which a line is tried: the first pattern that matches decides, so a line holding
// two labels goes to the earlier kind here.
constexpr TPhpMessageKind kKinds[] = {TPhpMessageKind::ParseError, TPhpMessageKind::FatalError,
                                      TPhpMessageKind::Warning, TPhpMessageKind::Notice};

const char *LabelOf(TPhpMessageKind Kind)
{
    switch (Kind) {
    case TPhpMessageKind::ParseError:
        return "PHP Parse error: ";
    case TPhpMessageKind::FatalError:
        return "PHP Fatal error: ";
    case TPhpMessageKind::Warning:
        return "PHP Warning: ";
    case TPhpMessageKind::Notice:
        return "PHP Notice: ";
    }
    return "";
}

const QRegularExpression &PatternOf(TPhpMessageKind Kind)
{
    // Compiled once, on first use. The entries stand in the order of the enum, because the kind's
    // number is the index below.
    static const QRegularExpression patterns[] = {
        QRegularExpression(PhpMessagePattern(TPhpMessageKind::ParseError)),
        QRegularExpression(PhpMessagePattern(TPhpMessageKind::FatalError)),
        QRegularExpression(PhpMessagePattern(TPhpMessageKind::Warning)),
        QRegularExpression(PhpMessagePattern(TPhpMessageKind::Notice)),
    };
    return patterns[int(Kind)];
}

// The first line of an uncaught exception: its location is "file:line".
const QRegularExpression &UncaughtPattern()
{
    // For "... in /x.php:4", group 4 ends before the ":" and group 5 is "4".
    static const QRegularExpression pattern(QStringLiteral(R"(^(.*?PHP Fatal error: )(\s*Uncaught .*)( in )(.+):(\d++)$)"));
    return pattern;
}

// Its last line, which PHP writes after the stack trace.
const QRegularExpression &ThrownPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*thrown in (.+) on line (\d++)$)"));
    return pattern;
}

// Splits Line[TextStart, LocationEnd) at one of its " in ": the last one whose file exists, else
// the last one. Answers false when there is none.
bool SplitTextAndFile(const QString &Line, qsizetype TextStart, qsizetype LocationEnd, const TFileExists &Exists,
                      QString &Text, QString &File)
{
    static const QString in = QStringLiteral(" in ");
    qsizetype last = -1;
    // Walks from the rightmost " in " to the left. Position 0 ends the search by hand, since
    // lastIndexOf takes -1 as the last character and would begin again at the end.
    for (qsizetype at = Line.lastIndexOf(in, LocationEnd - in.size()); at >= TextStart;
         at = at == 0 ? -1 : Line.lastIndexOf(in, at - 1)) {
        const QString file = Line.mid(at + in.size(), LocationEnd - at - in.size());
        if (file.isEmpty())
            continue;
        // The rightmost candidate is the fallback. In "x in /a in b/c.php" that is "b/c.php"; the
        // next round tries "/a in b/c.php" and takes it only if that file exists.
        if (last < 0)
            last = at;
        if (Exists && Exists(file)) {
            last = at;
            break;
        }
    }
    if (last < 0)
        return false;
    Text = Line.mid(TextStart, last - TextStart);
    File = Line.mid(last + in.size(), LocationEnd - last - in.size());
    return true;
}

bool ReadLineNumber(const QString &Digits, int &Line)
{
    bool ok = false;
    Line = Digits.toInt(&ok);
    return ok;
}

} // namespace

QString PhpMessagePattern(TPhpMessageKind Kind)
{
    return QStringLiteral("(.*?%1)(.*)( in )(.*?)( on line )(\\d++)$").arg(QLatin1String(LabelOf(Kind)));
}

bool FileExistsOnDisk(const QString &FileName)
{
    return QFileInfo(FileName).isFile();
}

std::optional<TPhpMessage> ParsePhpMessageLine(const QString &Line, const TFileExists &Exists)
{
    for (TPhpMessageKind kind : kKinds) {
        const QRegularExpressionMatch match = PatternOf(kind).match(Line);
        if (!match.hasMatch())
            continue;
        TPhpMessage message;
        message.Kind = kind;
        message.Label = match.captured(1);
        if (!ReadLineNumber(match.captured(6), message.Line))
            return std::nullopt;
        // Only the label, the number and the start of " on line " are used from the match; text
        // and file are split anew, because the pattern cannot tell which files exist.
        if (!SplitTextAndFile(Line, match.capturedEnd(1), match.capturedStart(5), Exists, message.Text, message.File))
            return std::nullopt;
        return message;
    }
    return std::nullopt;
}

TPhpMessageReader::TPhpMessageReader(TFileExists Exists) : FExists(std::move(Exists)) {}

void TPhpMessageReader::Reset()
{
    FCarry.clear();
    FUncaught.reset();
}

std::vector<TPhpMessage> TPhpMessageReader::Feed(const QString &Piece)
{
    std::vector<TPhpMessage> out;
    qsizetype start = 0;
    for (qsizetype end = Piece.indexOf(QLatin1Char('\n')); end >= 0; end = Piece.indexOf(QLatin1Char('\n'), start)) {
        QString line = FCarry.isEmpty() ? Piece.mid(start, end - start) : FCarry + Piece.mid(start, end - start);
        FCarry.clear();
        // When "\r\n" is split between two pieces, the "\r" waits in FCarry and is dropped here
        // once the "\n" arrives.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        ReadLine(line, out);
        start = end + 1;
    }
    FCarry += Piece.mid(start);
    return out;
}

std::vector<TPhpMessage> TPhpMessageReader::Finish()
{
    std::vector<TPhpMessage> out;
    if (!FCarry.isEmpty()) {
        QString line = std::exchange(FCarry, QString());
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        ReadLine(line, out);
    }
    // Must follow the last line, which may itself be the "thrown" one and release the message.
    if (FUncaught)
        out.push_back(*std::exchange(FUncaught, std::nullopt));
    return out;
}

void TPhpMessageReader::ReadLine(const QString &Line, std::vector<TPhpMessage> &Out)
{
    if (FUncaught) {
        const QRegularExpressionMatch thrown = ThrownPattern().match(Line);
        int line = 0;
        if (thrown.hasMatch() && ReadLineNumber(thrown.captured(2), line)) {
            FUncaught->File = thrown.captured(1);
            FUncaught->Line = line;
            Out.push_back(*std::exchange(FUncaught, std::nullopt));
            return;
        }
    }
    if (std::optional<TPhpMessage> message = ParsePhpMessageLine(Line, FExists)) {
        // Another message means the exception gets no "thrown" line; it goes out first to keep the
        // order of the lines.
        if (FUncaught)
            Out.push_back(*std::exchange(FUncaught, std::nullopt));
        Out.push_back(std::move(*message));
        return;
    }
    const QRegularExpressionMatch uncaught = UncaughtPattern().match(Line);
    if (!uncaught.hasMatch())
        return; // a line of a stack trace, or the script's own output
    TPhpMessage message;
    message.Kind = TPhpMessageKind::FatalError;
    message.Label = uncaught.captured(1);
    // Checked before FUncaught is touched, so a line that cannot be read leaves a waiting
    // exception as it was.
    if (!ReadLineNumber(uncaught.captured(5), message.Line) ||
        !SplitTextAndFile(Line, uncaught.capturedEnd(1), uncaught.capturedEnd(4), FExists, message.Text,
                          message.File))
        return;
    if (FUncaught)
        Out.push_back(*std::exchange(FUncaught, std::nullopt));
    FUncaught = std::move(message);
}

} // namespace run
