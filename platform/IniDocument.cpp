/*
 * Parses INI text into sections of lines, looks values up through hash indexes and writes the text
 * back. Each line keeps its raw bytes, and Serialize rebuilds only lines marked as changed and
 * headers that were added. The section list starts with a preamble for the text before the first
 * header, which the section index leaves out. Both indexes hold positions in vectors, so an
 * insertion or removal that shifts entries must be followed by a reindex before the next lookup.
 */
#include "IniDocument.h"

#include <QStringDecoder>

namespace platform {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

bool HasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// A value is one line: each line break (CR, LF or CR LF) becomes one blank, so that a value can
// never end the line early and smuggle in keys or sections of its own.
QString OneLine(const QString &value)
{
    if (!HasLineBreak(value))
        return value;
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\r')) {
            // Steps over the LF of a CR LF pair, so that "a\r\nb" becomes "a b" with one blank.
            if (i + 1 < value.size() && value.at(i + 1) == QLatin1Char('\n'))
                ++i;
            result += QLatin1Char(' ');
        } else if (c == QLatin1Char('\n')) {
            result += QLatin1Char(' ');
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace

// The index keys are folded names, so lookups must fold as well. Trimming is not done here;
// callers do it.
QString TIniDocument::Fold(const QString &name)
{
    return name.toCaseFolded();
}

// Called for one name or value at a time, so a piece that is not UTF-8 falls back to Latin-1
// without affecting the others. The error state is set by the conversion to QString, so hasError
// must be asked after it.
QString TIniDocument::Decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

void TIniDocument::Clear()
{
    FSections.clear();
    // Parse appends lines to the last section, so one must exist before any header is read.
    FSections.push_back(Section{});
    FSections.front().IsPreamble = true;
    FSectionIndex.clear();
    FLineBreak = "\n";
    FHasBom = false;
    FEndsWithLineBreak = true;
}

void TIniDocument::Parse(const QByteArray &input)
{
    Clear();
    QByteArray bytes = input;
    if (bytes.startsWith(kUtf8Bom)) {
        FHasBom = true;
        bytes.remove(0, kUtf8Bom.size());
    }

    bool lineBreakSeen = false;
    qsizetype pos = 0;
    const qsizetype size = bytes.size();
    // Remembered so that a file without a final line break is written back without one. Empty
    // input counts as ended.
    FEndsWithLineBreak = size == 0 || bytes.endsWith('\n') || bytes.endsWith('\r');
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const QByteArray raw = bytes.mid(pos, end - pos);
        qsizetype next = end;
        if (end < size) {
            QByteArray lineBreak = bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n'
                                       ? QByteArray("\r\n")
                                       : QByteArray(1, bytes[end]);
            // The first line break found is used for the whole output, so a file with mixed breaks
            // is written with one kind.
            if (!lineBreakSeen) {
                FLineBreak = lineBreak;
                lineBreakSeen = true;
            }
            next = end + lineBreak.size();
        }
        pos = next;

        const QByteArray trimmed = raw.trimmed();
        if (trimmed.startsWith('[')) {
            qsizetype close = trimmed.indexOf(']');
            // Without a closing bracket the name runs to the end of the line. Text after the
            // bracket is not part of the name but survives in HeaderRaw.
            QByteArray name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
            Section section;
            section.Name = Decode(name);
            section.HeaderRaw = raw;
            FSections.push_back(std::move(section));
            continue;
        }
        Line line;
        line.Raw = raw;
        const qsizetype equals = trimmed.indexOf('=');
        // A line starting with "=" has no key and is kept as plain text. For "name = a=b" the
        // first "=" decides: key "name", value "a=b".
        if (!trimmed.startsWith(';') && equals > 0) {
            QByteArray key = trimmed.left(equals).trimmed();
            if (!key.isEmpty()) {
                line.IsKey = true;
                line.Key = Decode(key);
                line.Value = Decode(trimmed.mid(equals + 1).trimmed());
            }
        }
        FSections.back().Lines.push_back(std::move(line));
    }
    for (Section &section : FSections)
        Reindex(section);
    ReindexSections();
}

QByteArray TIniDocument::Serialize() const
{
    QByteArray out;
    if (FHasBom)
        out += kUtf8Bom;
    bool first = true;
    // The break goes before each line but the first, which leaves the one after the last line to
    // FEndsWithLineBreak. A document without lines gets no break at all.
    auto put = [&](const QByteArray &line) {
        if (!first)
            out += FLineBreak;
        out += line;
        first = false;
    };
    for (const Section &section : FSections) {
        if (!section.IsPreamble)
            put(section.HeaderRaw.isEmpty() ? "[" + section.Name.toUtf8() + "]" : section.HeaderRaw);
        // A rebuilt line loses the blanks that stood around its "=", and is UTF-8 even where the
        // line was read as Latin-1.
        for (const Line &line : section.Lines)
            put(line.Changed ? line.Key.toUtf8() + "=" + line.Value.toUtf8() : line.Raw);
    }
    if (!first && FEndsWithLineBreak)
        out += FLineBreak;
    return out;
}

void TIniDocument::Reindex(Section &section)
{
    // QHash::insert replaces; walking backwards lets the first occurrence win.
    section.KeyIndex.clear();
    for (int i = int(section.Lines.size()) - 1; i >= 0; --i) {
        const Line &line = section.Lines[size_t(i)];
        if (line.IsKey)
            section.KeyIndex.insert(Fold(line.Key), i);
    }
}

void TIniDocument::ReindexSections()
{
    FSectionIndex.clear();
    for (int i = int(FSections.size()) - 1; i >= 0; --i) {
        if (!FSections[size_t(i)].IsPreamble)
            FSectionIndex.insert(Fold(FSections[size_t(i)].Name), i);
    }
}

// The pointer leads into FSections and is good only until a section is added or erased.
const TIniDocument::Section *TIniDocument::FindSection(const QString &name) const
{
    auto it = FSectionIndex.constFind(Fold(name.trimmed()));
    return it == FSectionIndex.constEnd() ? nullptr : &FSections[size_t(*it)];
}

TIniDocument::Section *TIniDocument::FindSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).FindSection(name));
}

bool TIniDocument::SectionExists(const QString &section) const
{
    return FindSection(section) != nullptr;
}

bool TIniDocument::ValueExists(const QString &section, const QString &key) const
{
    bool found = false;
    Value(section, key, &found);
    return found;
}

QString TIniDocument::Value(const QString &sectionName, const QString &key, bool *found) const
{
    // Set before the early returns, so a missing section reports false too. Without `found`, a
    // missing key looks the same as an empty value.
    if (found)
        *found = false;
    const Section *section = FindSection(sectionName);
    if (!section)
        return {};
    auto it = section->KeyIndex.constFind(Fold(key.trimmed()));
    if (it == section->KeyIndex.constEnd())
        return {};
    if (found)
        *found = true;
    return section->Lines[size_t(*it)].Value;
}

QStringList TIniDocument::SectionNames() const
{
    QStringList names;
    for (const Section &section : FSections) {
        if (section.IsPreamble)
            continue;
        // Only the first of several same-named sections is listed.
        if (&FSections[size_t(FSectionIndex.value(Fold(section.Name)))] == &section)
            names << section.Name;
    }
    return names;
}

QStringList TIniDocument::KeyNames(const QString &sectionName) const
{
    QStringList names;
    const Section *section = FindSection(sectionName);
    if (!section)
        return names;
    for (int i = 0; i < int(section->Lines.size()); ++i) {
        const Line &line = section->Lines[size_t(i)];
        // The index holds the first position of each key, so a repeated key fails this comparison
        // and is skipped.
        if (line.IsKey && section->KeyIndex.value(Fold(line.Key)) == i)
            names << line.Key;
    }
    return names;
}

QStringList TIniDocument::SectionValues(const QString &sectionName) const
{
    QStringList lines;
    const Section *section = FindSection(sectionName);
    if (!section)
        return lines;
    for (int i = 0; i < int(section->Lines.size()); ++i) {
        const Line &line = section->Lines[size_t(i)];
        if (line.IsKey && section->KeyIndex.value(Fold(line.Key)) == i)
            lines << line.Key + QLatin1Char('=') + line.Value;
    }
    return lines;
}

// Expects a trimmed name that no section has yet: the index entry is set directly and would
// otherwise replace that of an earlier section.
TIniDocument::Section &TIniDocument::AddSection(const QString &name)
{
    if (FSections.empty())
        Clear();
    // A blank line between the previous text and the new header, as people write INI files.
    Section &last = FSections.back();
    // A lone preamble without lines gets no blank line, so a new document starts with its header.
    const bool documentEmpty = FSections.size() == 1 && last.Lines.empty();
    // The IsKey test matters because a key line made by SetValue has an empty Raw and would pass
    // for a blank line.
    if (!documentEmpty && !(last.Lines.size() > 0 && last.Lines.back().Raw.trimmed().isEmpty()
                            && !last.Lines.back().IsKey))
        last.Lines.push_back(Line{});
    Section section;
    section.Name = name;
    // This may move the vector's storage, so `last` must not be used from here on.
    FSections.push_back(std::move(section));
    FSectionIndex.insert(Fold(name), int(FSections.size()) - 1);
    FEndsWithLineBreak = true;
    return FSections.back();
}

// The names are checked before anything is changed, so a throw leaves the document as it was. What
// is refused would read back differently: "]" ends a section name early, "=" splits a key, and a
// leading ";" or "[" makes the line a comment or a header.
bool TIniDocument::SetValue(const QString &sectionName, const QString &keyName, const QString &value)
{
    const QString name = sectionName.trimmed();
    const QString key = keyName.trimmed();
    if (name.isEmpty() || HasLineBreak(name) || name.contains(QLatin1Char(']')))
        throw EIniFileError(QStringLiteral("Invalid INI section name \"%1\"").arg(sectionName));
    if (key.isEmpty() || HasLineBreak(key) || key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char(';'))
        || key.startsWith(QLatin1Char('[')))
        throw EIniFileError(QStringLiteral("Invalid INI key name \"%1\"").arg(keyName));
    // Blanks around a value do not survive a read; store what a read will give.
    const QString text = OneLine(value).trimmed();

    // Only an object whose content was moved away has no sections, not even the preamble.
    if (FSections.empty())
        Clear();
    Section *section = FindSection(name);
    if (!section)
        section = &AddSection(name);
    auto it = section->KeyIndex.constFind(Fold(key));
    if (it != section->KeyIndex.constEnd()) {
        Line &line = section->Lines[size_t(*it)];
        // Leaving the line unmarked keeps its original bytes and spacing in the output.
        if (line.Value == text)
            return false;
        line.Value = text;
        line.Changed = true;
        return true;
    }
    // After the section's last non-blank line, so trailing blank lines keep separating sections.
    size_t at = section->Lines.size();
    // For the lines "a=1", blank, blank, `at` goes from 3 to 1, so the new key lands right below
    // "a=1". A trailing comment is not blank, so a key goes after it.
    while (at > 0 && !section->Lines[at - 1].IsKey && section->Lines[at - 1].Raw.trimmed().isEmpty())
        --at;
    Line line;
    line.IsKey = true;
    line.Key = key;
    line.Value = text;
    line.Changed = true;
    section->Lines.insert(section->Lines.begin() + qsizetype(at), std::move(line));
    // The insertion moved the lines behind it, so their indexed positions are out of date.
    Reindex(*section);
    FEndsWithLineBreak = true;
    return true;
}

// Removes all sections of the name with their comments and blank lines; if only the first went, a
// later one would take its place in lookups. Running backwards keeps the positions still to be
// visited unchanged.
bool TIniDocument::EraseSection(const QString &sectionName)
{
    const QString folded = Fold(sectionName.trimmed());
    bool erased = false;
    for (size_t i = FSections.size(); i-- > 0;) {
        if (!FSections[i].IsPreamble && Fold(FSections[i].Name) == folded) {
            FSections.erase(FSections.begin() + qsizetype(i));
            erased = true;
        }
    }
    if (erased)
        ReindexSections();
    return erased;
}

// Works in the first section of that name, the one lookups use, and removes repeated keys as well
// so that no hidden value comes to light.
bool TIniDocument::DeleteKey(const QString &sectionName, const QString &keyName)
{
    Section *section = FindSection(sectionName);
    if (!section)
        return false;
    const QString folded = Fold(keyName.trimmed());
    bool erased = false;
    for (size_t i = section->Lines.size(); i-- > 0;) {
        const Line &line = section->Lines[i];
        if (line.IsKey && Fold(line.Key) == folded) {
            section->Lines.erase(section->Lines.begin() + qsizetype(i));
            erased = true;
        }
    }
    if (erased)
        Reindex(*section);
    return erased;
}

} // namespace platform
