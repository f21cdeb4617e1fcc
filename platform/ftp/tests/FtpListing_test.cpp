/*
 * Checks how FTP directory listings in Unix, DOS, EPLF and MLSD style turn into entries. Tables
 * pair a raw line with the fields expected from it; each line goes through ParseListLine or
 * ParseMlsdLine into a fresh entry, which Check compares with the row. The fixture pins the clock,
 * because Unix lines that give a time instead of a year take their year from today. Two further
 * tests cover the time zone of MLSD times and ParseListing, which splits a whole reply into lines,
 * sorts the entries into folders and files and decodes their names.
 */
#include "FtpListing.h"

#include "Clock.h"
#include "CodePage.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace platform::ftp;

namespace {

// The text fields are bare UTF-8 pointers, so a computed string must outlive the row. When Name is
// null, Check looks at none of the other fields.
struct TLineCase {
    const char *Line;
    const char *Name;       // nullptr: the line names no entry
    bool Folder;
    // Text rather than a number: a device line yields its major and minor numbers, as "5, 0", and
    // a DOS folder yields an empty string.
    const char *Size;
    const char *Date;
    const char *Owner;
    const char *Group;
    // A symbolic link's destination, compared with the entry's Description.
    const char *Target;
    // Permission bits in octal, or -1 when the line carries none.
    int Mode;
};

void Check(const TLineCase &c, bool ok, const TFtpListingEntry &e)
{
    SCOPED_TRACE(c.Line);
    if (!c.Name) {
        EXPECT_FALSE(ok);
        return;
    }
    // A fatal failure leaves only Check, so the remaining rows of the table still run.
    ASSERT_TRUE(ok);
    EXPECT_EQ(e.Name, QString::fromUtf8(c.Name));
    EXPECT_EQ(e.IsFolder, c.Folder);
    EXPECT_EQ(e.Size, QString::fromUtf8(c.Size));
    EXPECT_EQ(e.Date, QString::fromUtf8(c.Date));
    EXPECT_EQ(e.Owner, QString::fromUtf8(c.Owner));
    EXPECT_EQ(e.Group, QString::fromUtf8(c.Group));
    EXPECT_EQ(e.Description, QString::fromUtf8(c.Target));
    EXPECT_EQ(e.Mode, c.Mode);
}

// Listings without a year are read against a fixed "today".
class FtpListing : public ::testing::Test {
protected:
    // With noon on 15 June 2024 as now, expected years do not depend on the day the tests run.
    void SetUp() override { FClock.SetDateTime(QDateTime(QDate(2024, 6, 15), QTime(12, 0))); }
    platform::TTestClock FClock;
    // Built from FClock, so it must be declared after it; members are destroyed in reverse order,
    // and the guard goes first.
    platform::TClockGuard FGuard{FClock};
};

TEST_F(FtpListing, UnixLines)
{
    // Yearless dates take the latest year that does not put them in the future: Jun 15 09:05 has
    // just passed and stays in 2024, while Dec 24 23:59 is still ahead and becomes 2023. Names
    // that contain or begin with a time check that only the first time after the date is taken as
    // such. In -rwsr-xr-t, s adds 04000 and t adds 01000 to 0755, giving 05755.
    const TLineCase cases[] = {
        {"-rw-r--r-- 1 u g 12 Jan 01 9:05 notes.txt", "notes.txt", false, "12", "2024-01-01 09:05", "u", "g", "", 0644},
        {"-rw-r--r--   1 ann  staff  3000 Jun 15 09:05 minutes 9:05 draft.txt", "minutes 9:05 draft.txt", false,
         "3000", "2024-06-15 09:05", "ann", "staff", "", 0644},
        {"-rwxr-xr-x 1 ann 512 Mar  3  2019 run me.sh", "run me.sh", false, "512", "2019-03-03 00:00", "ann", "", "", 0755},
        {"-rw-r--r-- 1 ann staff 0 Dec 24 23:59 later.txt", "later.txt", false, "0", "2023-12-24 23:59", "ann", "staff", "", 0644},
        {"drwxr-xr-x 2 ann staff 4096 Feb 29  2020 My Folder", "My Folder", true, "4096", "2020-02-29 00:00", "ann", "staff", "", 0755},
        {"lrwxrwxrwx 1 root root 11 May 05 10:00 current -> releases/42", "current", false, "11", "2024-05-05 10:00", "root", "root",
         "releases/42", 0777},
        {"crw-rw-rw- 1 root tty 5,   0 Jun 01 08:00 tty", "tty", false, "5, 0", "2024-06-01 08:00", "root", "tty", "", 0666},
        {"brw-rw---- 1 root disk 8, 1 Jun 01  2023 sda1", "sda1", false, "8, 1", "2023-06-01 00:00", "root", "disk", "", 0660},
        {"-rw-r--r-- 1 u g 7 Jan 01 12:30 12:30 index.php", "12:30 index.php", false, "7", "2024-01-01 12:30", "u", "g", "", 0644},
        {"-rwsr-xr-t 1 u g 1 Jan 01 00:00 odd", "odd", false, "1", "2024-01-01 00:00", "u", "g", "", 05755},
        {"total 48", nullptr, false, "", "", "", "", "", -1},
        {"drwxr-xr-x 2 u g 4096 Jan 01 9:05 .", nullptr, false, "", "", "", "", "", -1},
        {"drwxr-xr-x 2 u g 4096 Jan 01 9:05 ..", nullptr, false, "", "", "", "", "", -1},
        {"-rw-r--r-- 1 u g 12 Jan 01 9:05", nullptr, false, "", "", "", "", "", -1},
        {"hello world", nullptr, false, "", "", "", "", "", -1},
        {"", nullptr, false, "", "", "", "", "", -1},
    };
    for (const auto &c : cases) {
        // A new entry for each row keeps fields of an earlier line from hiding one the parser left
        // unset.
        TFtpListingEntry e;
        const bool ok = ParseListLine(QString::fromUtf8(c.Line), e);
        Check(c, ok, e);
    }
}

TEST_F(FtpListing, DosAndEplfLines)
{
    // EPLF gives seconds since the epoch and the entry shows local time, so the expected text is
    // computed in the machine's own zone.
    const auto local = [](qint64 secs) {
        return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd hh:mm")).toStdString();
    };
    // Named strings, because the rows below keep their c_str() pointers until the loop ends.
    const std::string dev = local(824255902), rfc = local(839956783);
    // Two-digit years fall in either century: 20 is 2020, 99 is 1999. 12:00AM is midnight, a time
    // without AM or PM is read as 24-hour, and month 13 rejects the line.
    const TLineCase cases[] = {
        {"01-15-20  09:05AM       <DIR>          Old Site", "Old Site", true, "", "2020-01-15 09:05", "", "", "", -1},
        {"01-15-2020  09:05PM              1234 read me.txt", "read me.txt", false, "1234", "2020-01-15 21:05", "", "", "", -1},
        {"12-31-99  12:00AM                 0 y2k.log", "y2k.log", false, "0", "1999-12-31 00:00", "", "", "", -1},
        {"06-15-24  17:45                  99 24h.txt", "24h.txt", false, "99", "2024-06-15 17:45", "", "", "", -1},
        {"13-45-20  09:05AM  12 bad.txt", nullptr, false, "", "", "", "", "", -1},
        {"+i8388621.29609,m824255902,/,\tdev", "dev", true, "", dev.c_str(),
         "", "", "", -1},
        {"+i8388621.44468,m839956783,r,s10376,\tRFCEPLF", "RFCEPLF", false, "10376",
         rfc.c_str(), "", "", "", -1},
        {"+up644,r,s3,\tthree words here", "three words here", false, "3", "", "", "", "", 0644},
    };
    for (const auto &c : cases) {
        TFtpListingEntry e;
        const bool ok = ParseListLine(QString::fromUtf8(c.Line), e);
        Check(c, ok, e);
    }
}

TEST_F(FtpListing, MlsdLines)
{
    // Fact names match in either case and in any order, and both 0644 and 0o755 are octal.
    // Fractions of a second are dropped, a folder's sizd is not shown as its size, and blanks
    // inside a name stay. Lines of type cdir or pdir, without a type or without a name yield no
    // entry.
    const TLineCase cases[] = {
        {"type=file;size=12;modify=20240101090500;perm=adfrw;UNIX.mode=0644;UNIX.owner=ann;UNIX.group=staff; notes.txt",
         "notes.txt", false, "12", "2024-01-01 09:05", "ann", "staff", "", 0644},
        {"type=dir;sizd=4096;modify=20231231235959.123;perm=flcdmpe; With  Two Blanks", "With  Two Blanks", true, "",
         "2023-12-31 23:59", "", "", "", -1},
        {"Type=File;Size=5;Modify=20240615120000; minutes 9:05 draft.txt", "minutes 9:05 draft.txt", false, "5",
         "2024-06-15 12:00", "", "", "", -1},
        {"type=OS.unix=slink:/srv/target;modify=20240101000000; link", "link", false, "", "2024-01-01 00:00", "", "", "/srv/target", -1},
        {"modify=20240101000000;perm=radfwMT;size=3;type=file;unix.mode=0o755; run.sh", "run.sh", false, "3", "2024-01-01 00:00",
         "", "", "", 0755},
        {"type=cdir;modify=20240101000000; /home/ann", nullptr, false, "", "", "", "", "", -1},
        {"type=pdir;modify=20240101000000; ..", nullptr, false, "", "", "", "", "", -1},
        {"size=3;modify=20240101000000; untyped", nullptr, false, "", "", "", "", "", -1},
        {"type=file;size=3;", nullptr, false, "", "", "", "", "", -1},
    };
    for (const auto &c : cases) {
        TFtpListingEntry e;
        const bool ok = ParseMlsdLine(QString::fromUtf8(c.Line), e);
        Check(c, ok, e);
    }
}

TEST_F(FtpListing, MlsdTimesAreUtc)
{
    TFtpListingEntry e;
    ASSERT_TRUE(ParseMlsdLine(u"type=file;size=1;modify=20240101233000; late.txt", e));
    // On a machine whose own zone is UTC the seconds below would match even for a local time, so
    // the spec is checked as well.
    EXPECT_EQ(e.Modified.timeSpec(), Qt::UTC);
    EXPECT_EQ(e.Modified.toSecsSinceEpoch(), QDateTime(QDate(2024, 1, 1), QTime(23, 30), QTimeZone::utc()).toSecsSinceEpoch());
}

TEST_F(FtpListing, WholeRepliesSplitFoldersAndFilesAndDecodeNames)
{
    // The total line and the blank line must add nothing, and the last line counts although no
    // line end follows it.
    const QByteArray list = "total 8\r\n"
                            "drwxr-xr-x 2 u g 4096 Jan 01 9:05 sub\r\n"
                            "-rw-r--r-- 1 u g 3 Jan 01 9:05 caf\xe9.txt\r\n"
                            "\r\n"
                            "-rw-r--r-- 1 u g 3 Jan 01 9:05 last";
    const TFtpListing cp = ParseListing(list, false, false, 1252);
    ASSERT_EQ(cp.Folders.size(), 1);
    EXPECT_EQ(cp.Folders[0].Name, u"sub");
    ASSERT_EQ(cp.Files.size(), 2);
    // Byte E9 is é in code page 1252.
    EXPECT_EQ(cp.Files[0].Name, QString::fromUtf8("caf\xc3\xa9.txt"));
    EXPECT_EQ(cp.Files[1].Name, u"last");

    // Bytes that are not UTF-8 in a UTF-8 listing survive as escaped bytes.
    const TFtpListing utf = ParseListing("type=file;size=1; caf\xc3\xa9\n"
                                         "type=file;size=1; raw\xe9\n", true, true, 1252);
    ASSERT_EQ(utf.Files.size(), 2);
    EXPECT_EQ(utf.Files[0].Name, QString::fromUtf8("caf\xc3\xa9"));
    // The lone E9 is kept as an escaped byte, not read as é, although code page 1252 is passed
    // here too.
    EXPECT_EQ(utf.Files[1].Name, QStringLiteral("raw") + platform::EscapedByte(0xe9));
}

} // namespace
