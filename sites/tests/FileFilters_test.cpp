// The mask matcher of the file lists: wildcards, letter case, and "*.*" for every name.
#include "FileFilters.h"

#include <gtest/gtest.h>

// The mask has to cover the whole name, not just a part of it, which is why "index.php.bak" fails
// "*.php" but passes "*.bak". The cases form a table, so a new edge case needs only a new row.
TEST(FileMasks, RemoteMatchingIsCaseSensitive)
{
    struct Case {
        const char *Name;
        const char *Mask;
        bool Matches;
    };
    const Case cases[] = {
        {"index.php", "*.php", true},
        {"INDEX.PHP", "*.php", false},       // the server's names keep their case
        {"a", "?", true},
        {"ab", "?", false},
        {"", "?", false},
        {"a.js", "?.js", true},
        {"README", "*.*", true},            // all files are all files, with or without a dot
        {"Makefile", "*.*", true},
        {".htaccess", "*.*", true},
        {"index.php.bak", "*.php", false},
        {"index.php.bak", "*.bak", true},
        {"x.php", "x*.p?p", true},
        {"aXbXc", "a*b*c", true},           // a "*" that first swallows too little backs up
        {"abcbd", "a*bd", true},
        {"abc", "a*bd", false},
        {"", "*", true},
        {"name", "name", true},
        {"name", "Name", false},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // name and mask tell which row it was.
    for (const Case &c : cases)
        EXPECT_EQ(MatchesMask(QString::fromUtf8(c.Name), QString::fromUtf8(c.Mask), Qt::CaseSensitive), c.Matches)
            << c.Name << " / " << c.Mask;
}

TEST(FileMasks, LocalMatchingIgnoresCaseAndSplitsMaskStrings)
{
    EXPECT_TRUE(MatchesMask(u"INDEX.PHP", u"*.php", Qt::CaseInsensitive));
    EXPECT_TRUE(MatchesMask(u"Style.CsS", u"*.css", Qt::CaseInsensitive));
    // Blanks around a mask are trimmed and the empty piece between the two semicolons is dropped,
    // so four pieces yield three masks.
    EXPECT_EQ(SplitMasks(QStringLiteral("*.pl; *.pm;;*.cgi ")), (QStringList{"*.pl", "*.pm", "*.cgi"}));
    // An empty mask list means no restriction, not "nothing matches".
    EXPECT_TRUE(MatchesAnyMask(u"notes", {}, Qt::CaseSensitive));
    EXPECT_TRUE(MatchesAnyMask(u"a.pm", SplitMasks(QStringLiteral("*.pl; *.pm")), Qt::CaseSensitive));
}

TEST(FileMasks, EveryChoiceSplitsIntoTheMasksItsCaptionNames)
{
    // The captions list the masks; only the remote "All supported" choice names "*.sql" without
    // holding it.
    const auto captionMasks = [](const QString &Caption) {
        // Takes the text after the last opening parenthesis and cuts the final character, so a
        // caption has to end with ")" right after its mask list: "X (*.a, *.b)" yields "*.a" and
        // "*.b".
        const qsizetype open = Caption.lastIndexOf(QLatin1Char('('));
        QStringList masks;
        for (const QString &mask : Caption.mid(open + 1).chopped(1).split(QLatin1Char(',')))
            masks << mask.trimmed();
        // Both sides are sorted before they are compared, so a caption may list its masks in
        // another order than the filter does.
        masks.sort();
        return masks;
    };
    ASSERT_EQ(LocalFileChoices().size(), 13u);
    for (const TLocalFileChoice &choice : LocalFileChoices()) {
        QStringList masks = SplitMasks(QString::fromUtf8(choice.Filter));
        masks.sort();
        EXPECT_EQ(masks, captionMasks(QString::fromUtf8(choice.Caption))) << choice.Caption;
    }
    ASSERT_EQ(RemoteFileChoices().size(), 9u);
    for (size_t i = 0; i < RemoteFileChoices().size(); ++i) {
        const TRemoteFileChoice &choice = RemoteFileChoices()[i];
        QStringList masks;
        for (const char *mask : choice.Masks)
            masks << QString::fromUtf8(mask);
        if (i == 0)
            masks << QStringLiteral("*.sql");
        masks.sort();
        EXPECT_EQ(masks, captionMasks(QString::fromUtf8(choice.Caption))) << choice.Caption;
    }
}
