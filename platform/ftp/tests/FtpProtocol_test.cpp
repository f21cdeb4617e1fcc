// The pieces of the protocol that need no server: replies, proxy log-in lines, line ends.
#include "FtpLineEnds.h"
#include "FtpProxyLogin.h"
#include "FtpReply.h"

#include <gtest/gtest.h>

using namespace platform::ftp;

namespace {

TEST(FtpReply, ReadsSingleMultiLineAndSplitReplies)
{
    TFtpReplyReader reader;
    // A multi-line reply may hold lines that look like other replies; it ends only at its own code.
    QList<TFtpReply> replies = reader.Feed("220-Welcome\r\n230 not the end\r\n 220 indented\r\n220 End\r\n331 Pass");
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].Code, 220);
    EXPECT_EQ(replies[0].Text, QByteArray("220-Welcome\n230 not the end\n 220 indented\n220 End"));
    replies = reader.Feed("word please\r\n150 Opening\n226 Done\r\n");
    ASSERT_EQ(replies.size(), 3);
    EXPECT_EQ(replies[0].Code, 331);
    EXPECT_EQ(replies[0].Text, QByteArray("331 Password please"));
    EXPECT_TRUE(replies[1].Preliminary());
    EXPECT_TRUE(replies[2].Completed());
    // Noise before a reply is skipped; an endless line does not grow without bound.
    replies = reader.Feed(QByteArray("garbage\r\n") + QByteArray(TFtpReplyReader::MaxLine * 2, 'x') + "\r\n200 OK\r\n");
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].Code, 200);
}

TEST(FtpProxyLogin, EachTypeSendsItsLines)
{
    struct TCase {
        TProxyType Type;
        int Port;
        QStringList Lines;
    };
    const TCase cases[] = {
        {proxyNone, 2121, {"USER ann", "PASS ****"}},
        {proxyHost, 2121, {"HOST ftp.site", "USER ann", "PASS ****"}},
        {proxyHostUser, 21, {"USER ftp.site!ann", "PASS ****"}},
        {proxyHostUser, 2121, {"USER ftp.site:2121!ann", "PASS ****"}},
        {proxyOpen, 2121, {"OPEN ftp.site", "USER ann", "PASS ****"}},
        {proxySite, 2121, {"USER gate", "PASS ****", "SITE ftp.site", "USER ann", "PASS ****"}},
        {proxyUserSite, 21, {"USER ann@ftp.site", "PASS ****"}},
        {proxyUserSite, 2121, {"USER ann@ftp.site:2121", "PASS ****"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Type) * 10000 + c.Port);
        const auto lines = ProxyLoginLines(c.Type, {QStringLiteral("ftp.site"), c.Port, QStringLiteral("ann"), QStringLiteral("pw"),
                                                    QStringLiteral("gate"), QStringLiteral("gatepw")});
        QStringList shown;
        for (const auto &line : lines)
            shown << line.Command + u' ' + (line.Secret ? QStringLiteral("****") : line.Argument);
        EXPECT_EQ(shown, c.Lines);
        // The site's password is the last line's, the proxy's only where the proxy asks for it.
        EXPECT_EQ(lines.last().Argument, u"pw");
        EXPECT_TRUE(lines.last().SitePass);
    }
}

TEST(FtpLineEnds, ConvertAcrossPieceBoundaries)
{
    struct TCase {
        QList<QByteArray> Pieces;
        QByteArray In;    // after inbound conversion
        QByteArray Out;   // after outbound conversion
    };
    const TCase cases[] = {
        {{"a\r\nb\r\n"}, "a\nb\n", "a\r\nb\r\n"},
        {{"a\r", "\nb"}, "a\nb", "a\r\nb"},
        {{"a\n", "b\n"}, "a\nb\n", "a\r\nb\r\n"},
        {{"a\rb"}, "a\rb", "a\rb"},
        {{"end\r"}, "end\r", "end\r"},
        {{"", "\n"}, "\n", "\r\n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.In.toStdString());
        TAsciiInbound in;
        TAsciiOutbound out;
        QByteArray inbound, outbound;
        for (const QByteArray &piece : c.Pieces) {
            inbound += in.Convert(piece);
            outbound += out.Convert(piece);
        }
        inbound += in.Finish();
        EXPECT_EQ(inbound, c.In);
        EXPECT_EQ(outbound, c.Out);
    }
}

} // namespace
