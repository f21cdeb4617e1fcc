#pragma once
// PHP's error messages read from a PHP program's output, line by line.
//
// PHP logs one message per line: "PHP Warning:  Undefined variable $a in /x.php on line 3",
// maybe after a time stamp. The location is read from the end of the line, because the message
// itself may hold " in " ("previously declared in /a.php:3") or "on line". When the file of the
// last " in " does not exist (a path holding " in "), the earlier positions are tried.
//
// An uncaught exception spans several lines: "PHP Fatal error:  Uncaught Error: ... in /x.php:4",
// "Stack trace:", "#0 ...", "  thrown in /x.php on line 4". It gives one fatal message with the
// first line's text and the location of the "thrown" line.
//
// Output arrives in pieces of any size: TPhpMessageReader keeps the unfinished last line of a
// piece until the rest of it comes.

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace run {

// The kinds of message listed; others (Deprecated, Strict ...) are not.
enum class TPhpMessageKind { ParseError, FatalError, Warning, Notice };

struct TPhpMessage {
    TPhpMessageKind Kind = TPhpMessageKind::ParseError;
    QString Label; // the line up to and including the kind's label ("PHP Warning: ")
    QString Text;  // the message between the label and its location
    QString File;  // as PHP names it
    int Line = 0;  // 1-based

    friend bool operator==(const TPhpMessage &, const TPhpMessage &) = default;
};

// The message patterns of the four kinds. Groups: 1 the label, 2 the text, 4 the file, 6 the line.
QString PhpMessagePattern(TPhpMessageKind Kind);

// Answers whether a file exists (injectable for tests; the default asks the file system).
using TFileExists = std::function<bool(const QString &FileName)>;
bool FileExistsOnDisk(const QString &FileName);

// Reads one whole line (without its line break); nothing when it is no message of the four kinds.
std::optional<TPhpMessage> ParsePhpMessageLine(const QString &Line, const TFileExists &Exists = FileExistsOnDisk);

class TPhpMessageReader {
public:
    explicit TPhpMessageReader(TFileExists Exists = FileExistsOnDisk);

    // Adds a piece of output; answers the messages it completed, in the order of their lines.
    std::vector<TPhpMessage> Feed(const QString &Piece);
    // At the end of the output: the last line without its break, and an uncaught exception
    // whose "thrown" line never came (located by its first line).
    std::vector<TPhpMessage> Finish();
    // Forgets everything kept, for a new run.
    void Reset();

private:
    void ReadLine(const QString &Line, std::vector<TPhpMessage> &Out);

    TFileExists FExists;
    QString FCarry;
    std::optional<TPhpMessage> FUncaught; // waiting for its "thrown" line
};

} // namespace run
