#pragma once
// The parsed text of one INI file, shared by the write-through and the in-memory INI classes.
//
// Rules (those of the Windows INI functions, minus their quirks that lose data):
// - section and key names compare ignoring case; a name keeps the spelling it was first written with;
// - a key line is "key=value": the key is the text before the first "=", the value everything after
//   it; blanks around both are trimmed; nothing is escaped or unquoted;
// - the first of several sections or keys with the same name is the one that is read and written;
// - comments (";" lines), blank lines and lines we do not understand are kept, in place, when the
//   text is written back; so are the bytes of every line that was not changed.
// Text is read as UTF-8 when it is valid UTF-8 and as Latin-1 otherwise, and written as UTF-8.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

#include "Exception.h"

// A name that cannot be written as an INI line, or an INI file that cannot be written.
class EIniFileError : public Exception {
public:
    using Exception::Exception;
};

namespace platform {

class TIniDocument {
public:
    TIniDocument() { Clear(); }

    // Replaces the content with the parsed bytes of a file.
    void Parse(const QByteArray &bytes);
    // The file's bytes: unchanged lines as they were read, changed ones rebuilt as "key=value".
    QByteArray Serialize() const;
    void Clear();

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    // The value of the first such key; `found` (when given) tells whether the key exists.
    QString Value(const QString &section, const QString &key, bool *found = nullptr) const;

    // Section names in file order, each once, in the spelling of its first header.
    QStringList SectionNames() const;
    // Key names of a section in file order, each once.
    QStringList KeyNames(const QString &section) const;
    // "key=value" for each key of a section, as read.
    QStringList SectionValues(const QString &section) const;

    // Sets a value, adding the section (at the end) or the key (after the section's last key) when
    // missing. Throws EIniFileError for a name that cannot be written as a readable line. Returns
    // false when the value was already there unchanged.
    bool SetValue(const QString &section, const QString &key, const QString &value);
    // Remove every section / key of that name; false when there was none.
    bool EraseSection(const QString &section);
    bool DeleteKey(const QString &section, const QString &key);

private:
    struct Line {
        QByteArray Raw;   // the bytes as read, without the line break; empty when rebuilt
        QString Key;      // empty for lines that are not key lines
        QString Value;
        bool IsKey = false;
        bool Changed = false; // rebuilt from Key and Value when written
    };
    struct Section {
        QString Name;     // empty for the lines before the first header
        QByteArray HeaderRaw;
        bool IsPreamble = false;
        std::vector<Line> Lines;
        QHash<QString, int> KeyIndex; // folded key -> first line holding it
    };

    static QString Fold(const QString &name);
    static QString Decode(const QByteArray &bytes);
    const Section *FindSection(const QString &name) const;
    Section *FindSection(const QString &name);
    static void Reindex(Section &section);
    void ReindexSections();
    Section &AddSection(const QString &name);

    std::vector<Section> FSections;
    QHash<QString, int> FSectionIndex; // folded name -> first section of that name
    QByteArray FLineBreak = "\n";
    bool FHasBom = false;
    bool FEndsWithLineBreak = true;
};

} // namespace platform
