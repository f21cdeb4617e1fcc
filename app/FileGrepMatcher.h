#pragma once
// How "find in files" recognises its text in one file, and how it rewrites the file for
// replacing. The file is decoded exactly as a document is opened (byte-order mark, else valid
// UTF-8, else the ANSI page), so what the search finds is what the editor shows; a rewrite encodes
// the text back in the same form, byte-order mark and line breaks included, so that the bytes
// outside the replaced text stay as they were.

#include <QByteArray>
#include <QByteArrayMatcher>
#include <QString>
#include <QStringMatcher>

#include <atomic>
#include <optional>

class TFileGrepMatcher {
public:
    // MatchCase compares exactly, otherwise by simple case folding; WholeWords accepts only an
    // occurrence with no word character (as the editor knows them) right before or after it.
    TFileGrepMatcher(const QString &Text, bool MatchCase, bool WholeWords);

    const QString &Text() const { return FText; }
    bool MatchCase() const { return FMatchCase; }
    bool WholeWords() const { return FWholeWords; }

    // The 0-based index of the first accepted occurrence at or after From, or -1.
    qsizetype IndexIn(QStringView Text, qsizetype From = 0) const;
    // True when Text holds an accepted occurrence. Cancel is looked at every 64 KB; a cancelled
    // search answers false.
    bool Contains(QStringView Text, const std::atomic<bool> *Cancel = nullptr) const;
    // Text with every accepted occurrence replaced by With; Count receives how many.
    QString ReplaceAll(QStringView Text, const QString &With, int *Count = nullptr) const;

    // A quick look at the raw bytes of a file: false only when the file certainly holds no
    // occurrence (its bytes lack the text in the forms an 8-bit or UTF-8 file would hold it).
    // Files in UTF-16 and texts this cannot judge answer true.
    bool MayOccurIn(const QByteArray &Bytes) const;

    // Judges a file from its raw bytes where that is certain: false when its bytes lack the text,
    // true when they hold an accepted occurrence. Nothing (decode and look) when the file is
    // UTF-16, the text is not ASCII, or a hit has a neighbour beyond ASCII that decides whether
    // it is a whole word.
    std::optional<bool> JudgeBytes(const QByteArray &Bytes) const;

private:
    bool Accepted(QStringView Text, qsizetype At) const;
    // The byte index of the first hit of the ASCII text at or after From, or -1.
    qsizetype ByteHit(const QByteArray &Bytes, qsizetype From) const;

    QString FText;
    bool FMatchCase;
    bool FWholeWords;
    QStringMatcher FMatcher;
    // The text's bytes when it is plain ASCII: an 8-bit or UTF-8 file holds it byte for byte.
    std::optional<QByteArrayMatcher> FAsciiBytes;
    // With case ignored: the text's letters lower-cased, and whether a byte scan may judge it
    // (no letter that a non-ASCII character folds onto).
    QByteArray FAsciiLower;
    bool FAsciiFoldable = false;
    // Whether the ANSI page reads every ASCII byte as that character (a single-byte page), so a
    // byte hit is a hit in a file of any form but UTF-16.
    bool FAsciiSafePage = false;
};

// One file decoded for searching: the text and how to write it back.
struct TGrepFileText {
    QString Text;
    int Format = 0;   // as the text storage names formats (tfAnsi, tfUnicode ...)
    bool Mark = false; // the file starts with a byte-order mark
};

// Decodes a file's bytes as the text storage does when it opens the file.
TGrepFileText DecodeGrepFile(const QByteArray &Bytes);
// The bytes of Decoded written back: mark, then the text in its format.
QByteArray EncodeGrepFile(const TGrepFileText &Decoded);

// The outcome of rewriting one file.
enum class TGrepRewrite { Replaced, Unchanged, Failed };

// Replaces the accepted occurrences in the file: decoded, replaced, encoded in its own form and
// written atomically with its permissions kept. A file that cannot be read, that would not
// encode back to its own bytes, or that cannot be written answers Failed with the reason in
// Error, the file left as it was.
TGrepRewrite RewriteGrepFile(const QString &FileName, const TFileGrepMatcher &Matcher, const QString &With,
                             QString *Error = nullptr);
