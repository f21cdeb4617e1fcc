/*
 * Turns the text of a folder listing into entries, folders and files apart. ParseListing cuts the
 * reply at its line feeds, decodes one line at a time into a reused buffer and hands it to
 * MlsdLine or to ListLine, which picks the Unix, MS-DOS or EPLF parser by the line's first
 * character. A parser answers false for a line that is no entry and may have filled part of the
 * entry by then, so both line functions start from a fresh one. ParseListing carries one
 * TRecentTexts through the lines to share repeated strings; the single-line functions make their
 * own.
 */
#include "FtpListing.h"

#include "Clock.h"
#include "CodePage.h"

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <sys/mman.h>

namespace platform::ftp {

namespace {

// The texts that most lines of a listing repeat (attributes, owner, group, often the date): a
// line that repeats the previous one's shares its string instead of allocating another. A big
// listing then costs two allocations a line (name and size) rather than seven.
struct TRecentTexts {
    // One slot per column, because a text is compared with the last one of the same column; an
    // owner and a group with the same text do not share.
    QString Attributes, Owner, Group, Date;

    static QString Shared(QString &Last, QStringView Text)
    {
        // On a match the caller gets a QString that shares Last's buffer by reference count; on a
        // mismatch Last is replaced, so the next line compares with this one.
        if (Last != Text)
            Last = Text.toString();
        return Last;
    }
};

struct TToken {
    // The offset is kept beside the text because a name runs from its first token to the end of
    // the line, blanks included, and is cut out of the line itself.
    qsizetype Start;
    QStringView Text;
};

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// The first Count blank-separated tokens of Line, with where each starts.
int Tokenize(QStringView Line, TToken *Tokens, int Count)
{
    // A line with fewer tokens gives a smaller n, and the slots from n on stay as the caller set
    // them, so callers compare n before they index.
    int n = 0;
    qsizetype i = 0;
    const qsizetype len = Line.size();
    while (n < Count) {
        while (i < len && IsBlank(Line[i]))
            ++i;
        if (i >= len)
            break;
        const qsizetype start = i;
        while (i < len && !IsBlank(Line[i]))
            ++i;
        Tokens[n++] = {start, Line.mid(start, i - start)};
    }
    return n;
}

bool AllDigits(QStringView s)
{
    // Empty text is not a number here, which lets callers pass Number what this function accepted.
    // Digits outside ASCII fail too, since Number subtracts '0'.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

int Number(QStringView s)
{
    // Checks nothing: the callers have run AllDigits over the text first.
    int v = 0;
    for (QChar c : s)
        v = v * 10 + (c.unicode() - u'0');
    return v;
}

// 1..12 for an English month abbreviation, else 0.
int MonthNumber(QStringView s)
{
    static const char16_t *const names[] = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                            u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
    if (s.size() != 3)
        return 0;
    for (int m = 0; m < 12; ++m)
        if (s.compare(QStringView(names[m]), Qt::CaseInsensitive) == 0)
            return m + 1;
    return 0;
}

// "9:05" or "19:05".
bool ParseClock(QStringView s, int &Hour, int &Minute)
{
    // The size test forces exactly two digits after the colon: "9:05" has its colon at 1 and size
    // 4, while "9:5" and "19:05:00" fail.
    const qsizetype colon = s.indexOf(u':');
    if (colon < 1 || colon > 2 || s.size() != colon + 3)
        return false;
    if (!AllDigits(s.left(colon)) || !AllDigits(s.mid(colon + 1)))
        return false;
    Hour = Number(s.left(colon));
    Minute = Number(s.mid(colon + 1));
    // Hour and Minute are written even when the range check fails, so they mean something only
    // after true.
    return Hour < 24 && Minute < 60;
}

// "yyyy-MM-dd hh:mm", written by hand: formatting through QDateTime costs more than parsing a line.
QString DateText(const QDate &Day, int Hour, int Minute, QString &Last)
{
    char16_t text[16];
    // Digits are filled from the right, with leading zeros: put(5, 3, 2) writes '3' at 6 and then
    // '0' at 5.
    const auto put = [&](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, Day.year(), 4);
    text[4] = u'-';
    put(5, Day.month(), 2);
    text[7] = u'-';
    put(8, Day.day(), 2);
    text[10] = u' ';
    put(11, Hour, 2);
    text[13] = u':';
    put(14, Minute, 2);
    return TRecentTexts::Shared(Last, QStringView(text, 16));
}

QString DateText(const QDateTime &When, QString &Last) { return DateText(When.date(), When.time().hour(), When.time().minute(), Last); }

// Listed wall-clock times carry no zone; they are kept with the UTC spec, which also spares the
// local-time conversion a hundred thousand lines would otherwise pay for.
QDateTime WallClock(const QDate &Day, int Hour, int Minute) { return QDateTime(Day, QTime(Hour, Minute), Qt::UTC); }

bool IsTypeChar(QChar c)
{
    return c == u'-' || c == u'd' || c == u'l' || c == u'c' || c == u'b' || c == u'p' || c == u's';
}

bool SkippedName(QStringView Name) { return Name.isEmpty() || Name == u"." || Name == u".."; }

bool ParseUnix(QStringView Line, TFtpListingEntry &Entry, const QDate &Today, TRecentTexts &Recent)
{
    // The attribute text has at least ten characters, one for the type and nine for the
    // permissions; the type letter keeps out most lines of plain text.
    if (Line.size() < 10 || !IsTypeChar(Line[0]))
        return false;
    // Twelve tokens need not cover the whole line: they must reach the date and the first word of
    // the name, and the rest of the name is taken from the line itself.
    std::array<TToken, 12> t{};
    const int n = Tokenize(Line, t.data(), int(t.size()));
    if (n < 5 || t[0].Text.size() < 10)
        return false;
    // The date is the first "month day time-or-year" triple after the attributes and at least
    // a size; everything after it is the name, blanks included.
    int month = 0;
    int at = -1;
    // Starting at 2 leaves token 0 for the attributes and token 1 for a size. An owner or group
    // that happens to be called "may" is passed over unless a day and a time or year follow it.
    for (int i = 2; i + 2 < n; ++i) {
        month = MonthNumber(t[i].Text);
        if (!month || !AllDigits(t[i + 1].Text))
            continue;
        const int day = Number(t[i + 1].Text);
        if (day < 1 || day > 31)
            continue;
        int hour = 0, minute = 0;
        const QStringView third = t[i + 2].Text;
        const bool isClock = ParseClock(third, hour, minute);
        // A four-digit third token is a year and leaves the time at 00:00.
        const bool isYear = !isClock && third.size() == 4 && AllDigits(third);
        if (!isClock && !isYear)
            continue;
        if (i + 3 >= n)
            return false;   // a date but no name
        at = i;
        int year;
        if (isYear) {
            year = Number(third);
        } else {
            // Without a year the date lies within the last twelve months.
            year = Today.year();
            // With Today at 2024-03-10, "Dec 25" would be 2024-12-25, which is past tomorrow, so
            // it becomes 2023. The one day of grace keeps a file in this year when the server's
            // date is already one ahead.
            const QDate guess(year, month, day);
            if (guess.isValid() && guess > Today.addDays(1))
                --year;
        }
        QDate date(year, month, day);
        // A day its month does not have, such as Apr 31, becomes the first of that month, so the
        // entry stays in the listing.
        if (!date.isValid())
            date = QDate(year, month, 1);
        Entry.Modified = WallClock(date, hour, minute);
        Entry.Date = DateText(date, hour, minute, Recent.Date);
        break;
    }
    if (at < 0)
        return false;
    // Cut from the line at the token's offset, so runs of blanks inside the name survive.
    QStringView name = Line.mid(t[at + 3].Start);
    while (!name.isEmpty() && (name.back() == u'\r' || name.back() == u'\n'))
        name.chop(1);
    const QChar type = Line[0];
    Entry.Attributes = TRecentTexts::Shared(Recent.Attributes, t[0].Text);
    Entry.Mode = ModeFromAttributes(t[0].Text);
    Entry.IsFolder = type == u'd';
    Entry.IsLink = type == u'l';
    if (Entry.IsLink) {
        // "a -> b" gives the name "a" and the target "b"; 4 is the length of the arrow with its
        // blanks. Without an arrow the whole text stays the name.
        const qsizetype arrow = name.indexOf(u" -> ");
        if (arrow > 0) {
            Entry.Description = name.mid(arrow + 4).toString();
            name = name.left(arrow);
        }
    }
    if (SkippedName(name))
        return false;
    Entry.Name = name.toString();
    // Between the attributes and the date: [links] owner [group] size, where a device's size is
    // "major, minor" over two tokens.
    int last = at - 1;
    // In "crw-rw-rw- 1 root tty 5, 0 Jan 1 2020 name" the date is at 6, so tokens 4 and 5 join to
    // "5, 0" and last moves to 3, the group.
    if ((type == u'c' || type == u'b') && last >= 2 && t[last - 1].Text.endsWith(u',')) {
        Entry.Size = t[last - 1].Text.toString() + u' ' + t[last].Text.toString();
        last -= 2;
    } else {
        Entry.Size = t[last].Text.toString();
        last -= 1;
    }
    // first and last now enclose what is left between attributes and size. When the size was token
    // 1, last is 0 and owner and group stay empty.
    int first = 1;
    // A number counts as the link count only when another token follows it: "1 joe" gives the
    // owner joe, while a lone "1000" is itself the owner.
    if (first <= last && AllDigits(t[first].Text) && last - first >= 1)
        ++first;   // the link count
    if (first <= last)
        Entry.Owner = TRecentTexts::Shared(Recent.Owner, t[first].Text);
    if (first + 1 <= last)
        Entry.Group = TRecentTexts::Shared(Recent.Group, t[first + 1].Text);
    return true;
}

// "01-15-20  09:05AM  <DIR>  name" and "01-15-2020  21:05  1234 name".
bool ParseDos(QStringView Line, TFtpListingEntry &Entry, TRecentTexts &Recent)
{
    // Date, time, size or <DIR>, and the first word of the name; a line with fewer tokens is no
    // entry.
    std::array<TToken, 4> t{};
    if (Tokenize(Line, t.data(), 4) < 4)
        return false;
    const QStringView d = t[0].Text;
    // Eight characters hold a two-digit year and ten a four-digit one. The length is tested first,
    // so the fixed positions below exist.
    if ((d.size() != 8 && d.size() != 10) || d[2] != u'-' || d[5] != u'-')
        return false;
    if (!AllDigits(d.left(2)) || !AllDigits(d.mid(3, 2)) || !AllDigits(d.mid(6)))
        return false;
    QStringView clock = t[1].Text;
    bool pm = false, am = false;
    if (clock.size() > 2 && (clock.endsWith(u"PM", Qt::CaseInsensitive) || clock.endsWith(u"AM", Qt::CaseInsensitive))) {
        pm = clock.endsWith(u"PM", Qt::CaseInsensitive);
        am = !pm;
        clock.chop(2);
    }
    int hour = 0, minute = 0;
    if (!ParseClock(clock, hour, minute))
        return false;
    // With AM or PM the hour must be 1 to 12; without them ParseClock's 0 to 23 holds.
    if ((am || pm) && (hour < 1 || hour > 12))
        return false;
    // 09:05PM becomes 21:05, 12:30PM stays 12:30, and 12:30AM becomes 00:30 below.
    if (pm && hour < 12)
        hour += 12;
    if (am && hour == 12)
        hour = 0;
    int year = Number(d.mid(6));
    // Two-digit years turn at 70: 69 is 2069 and 70 is 1970.
    if (d.size() == 8)
        year += year < 70 ? 2000 : 1900;
    // The month comes first: "01-15-20" is 15 January 2020, and "15-01-20" fails as an invalid
    // date.
    const QDate date(year, Number(d.left(2)), Number(d.mid(3, 2)));
    if (!date.isValid())
        return false;
    const QStringView sizeOrDir = t[2].Text;
    if (sizeOrDir.compare(u"<DIR>", Qt::CaseInsensitive) == 0)
        Entry.IsFolder = true;
    else if (AllDigits(sizeOrDir))
        Entry.Size = sizeOrDir.toString();
    else
        return false;
    const QStringView name = Line.mid(t[3].Start);
    if (SkippedName(name))
        return false;
    Entry.Name = name.toString();
    Entry.Modified = WallClock(date, hour, minute);
    Entry.Date = DateText(date, hour, minute, Recent.Date);
    return true;
}

// "+i8388621.29609,m824255902,/,\tname": facts up to a TAB.
bool ParseEplf(QStringView Line, TFtpListingEntry &Entry, TRecentTexts &Recent)
{
    // The name starts after the first TAB, so a later TAB belongs to it. The TAB cannot be at 0,
    // where the '+' stands.
    const qsizetype tab = Line.indexOf(u'\t');
    if (tab < 1)
        return false;
    const QStringView name = Line.mid(tab + 1);
    bool retrievable = false;
    // The slice leaves out the '+' and the TAB. The comma that usually ends the facts yields an
    // empty last one, which is skipped.
    for (QStringView fact : Line.mid(1, tab - 1).split(u',')) {
        if (fact.isEmpty())
            continue;
        switch (fact[0].unicode()) {
        case u'/': Entry.IsFolder = true; break;
        case u'r': retrievable = true; break;
        case u's': Entry.Size = fact.mid(1).toString(); break;
        case u'm':
            if (AllDigits(fact.mid(1))) {
                // Modified stays in UTC, but the Date text is written in this machine's local
                // time.
                Entry.Modified = QDateTime::fromSecsSinceEpoch(fact.mid(1).toLongLong(), Qt::UTC);
                Entry.Date = DateText(Entry.Modified.toLocalTime(), Recent.Date);
            }
            break;
        case u'u':
            if (fact.size() > 2 && fact[1] == u'p')
                Entry.Mode = fact.mid(2).toInt(nullptr, 8);
            break;
        default: break;
        }
    }
    // An entry needs a reason to be listed: '/' for a folder, 'r' for a retrievable file, or a
    // size.
    if (!Entry.IsFolder && !retrievable && Entry.Size.isEmpty())
        return false;
    if (SkippedName(name))
        return false;
    Entry.Name = name.toString();
    return true;
}

bool ListLine(QStringView Line, TFtpListingEntry &Entry, const QDate &Today, TRecentTexts &Recent)
{
    // ParseListing passes the same entry for line after line, so what a rejected or moved-from one
    // still holds must go first.
    Entry = TFtpListingEntry();
    while (!Line.isEmpty() && (Line.back() == u'\r' || Line.back() == u'\n'))
        Line.chop(1);
    if (Line.isEmpty())
        return false;
    // "total 24" and a bare "total" are dropped, while "totals" goes on to the parsers.
    if (Line.startsWith(u"total", Qt::CaseInsensitive) && (Line.size() == 5 || IsBlank(Line[5])))
        return false;
    // The first character decides, and there is no second attempt with another parser. No Unix
    // type character is a '+' or a digit, so the three cannot overlap.
    if (Line[0] == u'+')
        return ParseEplf(Line, Entry, Recent);
    if (Line[0].isDigit())
        return ParseDos(Line, Entry, Recent);
    return ParseUnix(Line, Entry, Today, Recent);
}

// Declared ahead because ParseMlsdLine calls it before the second unnamed namespace defines it.
bool MlsdLine(QStringView Line, TFtpListingEntry &Entry, TRecentTexts &Recent);

// One line's bytes as text, into Line: a line of ASCII (nearly every line of a listing) is copied
// into the same buffer each time instead of being decoded into a new string.
void DecodeLine(QByteArrayView Bytes, bool Utf8, int CodePage, QString &Line)
{
    const bool ascii = std::all_of(Bytes.begin(), Bytes.end(), [](char c) { return uchar(c) < 0x80; });
    // The quick copy holds for UTF-8, whose bytes below 0x80 are the characters themselves; with a
    // code page even an ASCII line goes through the decoder.
    if (!ascii || !Utf8) {
        Line = Utf8 ? DecodeUtf8Lossless(Bytes) : DecodeCodePage(Bytes, CodePage);
        return;
    }
    // Entries take copies of their texts and not views, so the buffer may be overwritten for the
    // next line.
    Line.resize(Bytes.size());
    QChar *out = Line.data();
    for (char c : Bytes)
        *out++ = QChar(uchar(c));
}

// A big listing's entries fill megabytes of fresh memory; in large pages that is a few page faults
// instead of thousands, which on a busy or virtual machine cost more than the parsing. Advice
// only: without it (or without the kernel's support) nothing changes but the speed.
void PreferLargePages(void *Start, qsizetype Bytes)
{
    constexpr quintptr large = 2 * 1024 * 1024;
    // Below 8 MB the call is left out, as few whole large pages would fit.
    if (Bytes < qsizetype(4 * large))
        return;
    // Start is rounded up and the end down to 2 MB, so the advice covers pages that lie wholly
    // inside the block. A block from 5 MB to 25 MB gives 6 MB to 24 MB.
    const quintptr from = (quintptr(Start) + large - 1) & ~(large - 1);
    const quintptr to = (quintptr(Start) + quintptr(Bytes)) & ~(large - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

} // namespace

int ModeFromAttributes(QStringView a)
{
    // Longer texts are fine: a mark after the ninth permission character, such as '+', is not
    // looked at.
    if (a.size() < 10)
        return -1;
    int mode = 0;
    for (int i = 0; i < 9; ++i) {
        const QChar c = a[1 + i];
        // Position 0 is the owner's r (0400) and position 8 the others' x (0001), so the text maps
        // straight onto the octal digits.
        const int bit = 1 << (8 - i);
        const int kind = i % 3;   // r, w, x
        if (c == u'-')
            continue;
        if (kind == 0 && c == u'r')
            mode |= bit;
        else if (kind == 1 && c == u'w')
            mode |= bit;
        else if (kind == 2 && (c == u'x' || c == u's' || c == u't'))
            mode |= bit;
        else if (kind == 2 && (c == u'S' || c == u'T'))
            ;
        else
            return -1;
        // "-rwsr-xr-x" gives 04755: the small s sets the execute bit above and the setuid bit
        // here, while a capital S sets the special bit without execute.
        if (kind == 2 && (c == u's' || c == u'S'))
            mode |= i == 2 ? 04000 : 02000;
        if (kind == 2 && (c == u't' || c == u'T'))
            mode |= 01000;
    }
    return mode;
}

bool ParseListLine(QStringView Line, TFtpListingEntry &Entry) { return ParseListLine(Line, Entry, platform::Now().date()); }

bool ParseListLine(QStringView Line, TFtpListingEntry &Entry, const QDate &Today)
{
    TRecentTexts recent;
    return ListLine(Line, Entry, Today, recent);
}

bool ParseMlsdLine(QStringView Line, TFtpListingEntry &Entry)
{
    TRecentTexts recent;
    return MlsdLine(Line, Entry, recent);
}

namespace {

bool MlsdLine(QStringView Line, TFtpListingEntry &Entry, TRecentTexts &Recent)
{
    Entry = TFtpListingEntry();
    while (!Line.isEmpty() && (Line.back() == u'\r' || Line.back() == u'\n'))
        Line.chop(1);
    // The facts end at the first blank; the name is everything after it.
    const qsizetype blank = Line.indexOf(u' ');
    if (blank < 0)
        return false;
    // One blank separates the facts from the name; further blanks belong to the name.
    const QStringView name = Line.mid(blank + 1);
    if (SkippedName(name))
        return false;
    bool typed = false;
    const QStringView facts = Line.left(blank);
    for (qsizetype from = 0; from < facts.size();) {
        qsizetype end = facts.indexOf(u';', from);
        // A last fact without its semicolon still counts.
        if (end < 0)
            end = facts.size();
        const QStringView fact = facts.mid(from, end - from);
        from = end + 1;
        // The fact is split at its first '=', so "type=OS.unix=slink:/a" has the key "type" and
        // the value "OS.unix=slink:/a", from which the target "/a" is cut at the colon.
        const qsizetype eq = fact.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QStringView key = fact.left(eq);
        const QStringView value = fact.mid(eq + 1);
        if (key.compare(u"type", Qt::CaseInsensitive) == 0) {
            typed = true;
            if (value.compare(u"cdir", Qt::CaseInsensitive) == 0 || value.compare(u"pdir", Qt::CaseInsensitive) == 0)
                return false;
            if (value.compare(u"dir", Qt::CaseInsensitive) == 0)
                Entry.IsFolder = true;
            else if (value.startsWith(u"OS.unix=slink", Qt::CaseInsensitive)) {
                Entry.IsLink = true;
                const qsizetype colon = value.indexOf(u':');
                if (colon > 0)
                    Entry.Description = value.mid(colon + 1).toString();
            }
        } else if (key.compare(u"size", Qt::CaseInsensitive) == 0 || key.compare(u"sizd", Qt::CaseInsensitive) == 0) {
            Entry.Size = value.toString();
        } else if (key.compare(u"modify", Qt::CaseInsensitive) == 0) {
            // Fourteen digits are yyyyMMddhhmmss; a fraction after them, as in
            // "20240131235959.123", is ignored.
            if (value.size() >= 14 && AllDigits(value.left(14))) {
                const QDate date(Number(value.left(4)), Number(value.mid(4, 2)), Number(value.mid(6, 2)));
                const QTime time(Number(value.mid(8, 2)), Number(value.mid(10, 2)), Number(value.mid(12, 2)));
                if (date.isValid() && time.isValid()) {
                    Entry.Modified = QDateTime(date, time, Qt::UTC);
                    Entry.Date = DateText(date, time.hour(), time.minute(), Recent.Date);
                }
            }
        } else if (key.compare(u"perm", Qt::CaseInsensitive) == 0) {
            Entry.Attributes = TRecentTexts::Shared(Recent.Attributes, value);
        } else if (key.compare(u"UNIX.mode", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            // Some servers write the octal number with a "0o" prefix.
            const QStringView digits = value.startsWith(u"0o", Qt::CaseInsensitive) ? value.mid(2) : value;
            const int mode = digits.toInt(&ok, 8);
            if (ok)
                Entry.Mode = mode;
        } else if (key.compare(u"UNIX.owner", Qt::CaseInsensitive) == 0 || key.compare(u"UNIX.uid", Qt::CaseInsensitive) == 0) {
            // "UNIX.uid" has 8 characters and "UNIX.owner" 10, so the name replaces the number in
            // whichever order they come, while the number fills in only for a missing name. The
            // group below works the same way.
            if (Entry.Owner.isEmpty() || key.size() > 8)
                Entry.Owner = TRecentTexts::Shared(Recent.Owner, value);
        } else if (key.compare(u"UNIX.group", Qt::CaseInsensitive) == 0 || key.compare(u"UNIX.gid", Qt::CaseInsensitive) == 0) {
            if (Entry.Group.isEmpty() || key.size() > 8)
                Entry.Group = TRecentTexts::Shared(Recent.Group, value);
        }
    }
    // A line without a type fact is taken for stray text, not for an entry.
    if (!typed)
        return false;
    // Done after the loop because the size may come before or after the type.
    if (Entry.IsFolder)
        Entry.Size.clear();
    Entry.Name = name.toString();
    return true;
}

} // namespace

TFtpListing ParseListing(const QByteArray &Data, bool Mlsd, bool Utf8, int CodePage)
{
    TFtpListing listing;
    TFtpListingEntry entry;
    TRecentTexts recent;
    QString line;
    // Read once, so a listing parsed across midnight dates its lines by the same day.
    const QDate today = platform::Now().date();
    // One more than the line feeds, for a last line without one. The Files list then need not
    // grow, which also keeps the advice below on the block it was given for.
    listing.Files.reserve(Data.count('\n') + 1);
    PreferLargePages(listing.Files.data(), listing.Files.capacity() * qsizetype(sizeof(TFtpListingEntry)));
    qsizetype pos = 0;
    const qsizetype size = Data.size();
    while (pos < size) {
        qsizetype end = Data.indexOf('\n', pos);
        if (end < 0)
            end = size;
        // stop leaves the CR out of the text, while pos moves on from end, past the LF.
        qsizetype stop = end;
        if (stop > pos && Data[stop - 1] == '\r')
            --stop;
        const QByteArrayView bytes(Data.constData() + pos, stop - pos);
        pos = end + 1;
        if (bytes.isEmpty())
            continue;
        DecodeLine(bytes, Utf8, CodePage, line);
        const bool ok = Mlsd ? MlsdLine(line, entry, recent) : ListLine(line, entry, today, recent);
        if (!ok)
            continue;
        (entry.IsFolder ? listing.Folders : listing.Files).append(std::move(entry));
    }
    // Only when much was reserved for nothing: squeezing copies every entry into fresh memory.
    if (listing.Files.capacity() - listing.Files.size() > listing.Files.size() / 4)
        listing.Files.squeeze();
    return listing;
}

} // namespace platform::ftp
