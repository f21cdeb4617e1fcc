// The pieces of a page launch that need no peer: URLs, session ids, cookies, CGI names, the
// search for programs and scripts, and the CGI environment.

#include "UrlLaunch.h"
#include "UrlParts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace listener {
namespace {

TEST(UrlPartsTest, SplitsUrlsAndRefusesAnEmptyAuthority)
{
    UrlParts url;
    // Parsing only: nothing connects to that documentation address.
    url.Parse("http://192.0.2.10:8080/app/index.php?a=1#top");
    EXPECT_EQ(url.Result, 0);
    EXPECT_EQ(url.Scheme, "http");
    EXPECT_EQ(url.Host, "192.0.2.10");
    EXPECT_EQ(url.Port, 8080);
    EXPECT_EQ(url.Path, "/app/index.php");
    EXPECT_EQ(url.Query, "a=1");
    EXPECT_EQ(url.Fragment, "top");

    // The same object is parsed again, so Parse must replace what the first URL left in it. The
    // colon in user:pw and those inside the brackets must not start the port, and Host comes back
    // without the brackets.
    url.Parse("http://user:pw@[::1]:81/");
    EXPECT_EQ(url.Result, 0);
    EXPECT_EQ(url.Host, "::1");
    EXPECT_EQ(url.Port, 81);
    EXPECT_EQ(url.User, "user");
    EXPECT_EQ(url.Password, "pw");
    EXPECT_EQ(url.Path, "/");

    url.Parse("http://host:port/");
    EXPECT_EQ(url.Result, 0);
    EXPECT_EQ(url.Port, 0) << "a port that is no number";

    // Nothing stands between the two slashes and the path, so there is no host. A non-zero Result
    // marks the refusal, whereas the unusable port above still counts as success.
    url.Parse("http:///x");
    EXPECT_NE(url.Result, 0);
}

TEST(UrlPartsTest, ModeFollowsTheScheme)
{
    struct Case {
        const char *Url;
        int Mode;
        int Effective;
    };
    // With kModeByScheme a plain path selects CGI, and the colon of the drive letter must not pass
    // for a scheme. An explicit mode decides for a plain path, but https gives -1 in each of the
    // three modes, as does mode number 3.
    const Case cases[] = {
        {"/srv/www/a.php?x=2", kModeByScheme, kModeCgi},
        {"C:\\www\\a.php?x=2", kModeByScheme, kModeCgi},
        {"http://127.0.0.1/a.php", kModeByScheme, kModeHttp},
        {"HTTP://127.0.0.1/a.php", kModeByScheme, kModeHttp},
        {"https://127.0.0.1/a.php", kModeByScheme, -1},
        {"https://127.0.0.1/a.php", kModeHttp, -1},
        {"https://127.0.0.1/a.php", kModeCgi, -1},
        {"/srv/www/a.php", kModeHttp, kModeHttp},
        {"/srv/www/a.php", 3, -1},
    };
    for (const Case &c : cases) {
        DebugRequest request;
        request.Url = c.Url;
        request.Mode = c.Mode;
        EXPECT_EQ(EffectiveMode(request), c.Effective) << c.Url << " mode " << c.Mode;
    }
}

TEST(UrlPartsTest, SessionIdsAreDigitsAndNeverRepeat)
{
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = MakeSessionId();
        EXPECT_GE(id.size(), 16u);
        EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 1000u);
    // Two in the same millisecond differ in their counter digits.
    const std::string a = MakeSessionId();
    const std::string b = MakeSessionId();
    EXPECT_NE(a.substr(12, 4), b.substr(12, 4));

    EXPECT_EQ(SessionCookie("123", 10003), "WQDSESSID=123@clienthost:10003");
    // Letters are raised to upper case, digits stay, and the hyphen, dot and blank each become an
    // underscore behind the HTTP_ prefix.
    EXPECT_EQ(HeaderToCgiName("Accept-Language"), "HTTP_ACCEPT_LANGUAGE");
    EXPECT_EQ(HeaderToCgiName("x.y z9"), "HTTP_X_Y_Z9");
}

// PATH and the current folder belong to the whole process, so the fixture saves both and puts them
// back; otherwise one test would change what the next one finds.
class ProgramSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved ahead of the assertions, because GoogleTest calls TearDown even when SetUp fails.
        // getenv may return null, from which a std::string must not be built.
        FPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        FHere = QDir::currentPath();
        ASSERT_TRUE(Folder.isValid());
        ASSERT_TRUE(QDir().mkpath(Folder.filePath("bin")));
        ASSERT_TRUE(QDir().mkpath(Folder.filePath("work")));
    }
    void TearDown() override
    {
        ::setenv("PATH", FPath.c_str(), 1);
        // TearDown runs before the member Folder is destroyed, so the process has left the
        // temporary folder by the time it is deleted.
        QDir::setCurrent(FHere);
    }
    std::string Write(const QString &name, bool executable)
    {
        QFile file(Folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(executable ? (QFile::ReadOwner | QFile::ExeOwner) : QFile::ReadOwner);
        return Folder.filePath(name).toStdString();
    }

    QTemporaryDir Folder;

private:
    std::string FPath;
    QString FHere;
};

TEST_F(ProgramSearchTest, BareProgramsComeFromPathOnlyScriptsAlsoFromHere)
{
    const std::string bin = Write("bin/tool", true);
    Write("work/planted", true);
    Write("bin/plain", false);
    Write("work/page.php", false);
    ::setenv("PATH", ("/nonexistent::" + Folder.filePath("bin").toStdString()).c_str(), 1);
    // The PATH just set has an empty entry between its two colons, which Unix shells read as the
    // current folder. Standing in work, where planted is executable, shows that the search does
    // not follow that reading.
    QDir::setCurrent(Folder.filePath("work"));

    std::string name = "tool";
    EXPECT_TRUE(FindProgram(name));
    EXPECT_EQ(name, bin);
    name = "planted";
    EXPECT_FALSE(FindProgram(name)) << "a program in the current folder never runs";
    // The argument is input and output at once: a hit replaces it with the full path, a miss
    // leaves it as it was.
    EXPECT_EQ(name, "planted");
    name = "plain";
    EXPECT_FALSE(FindProgram(name)) << "not executable";
    // A name with a slash skips the PATH search. It is resolved against the current folder, and
    // its .. part is kept, not folded away.
    name = "work/../work/planted";
    QDir::setCurrent(Folder.path());
    EXPECT_TRUE(FindProgram(name)) << "a path is taken as it stands";
    EXPECT_EQ(name, Folder.path().toStdString() + "/work/../work/planted");

    QDir::setCurrent(Folder.filePath("work"));
    name = "page.php";
    EXPECT_TRUE(FindScript(name));
    EXPECT_EQ(name, QDir(Folder.filePath("work")).canonicalPath().toStdString() + "/page.php");
    name = "missing.php";
    EXPECT_FALSE(FindScript(name));

    EXPECT_EQ(FolderOf("/usr/bin/php-cgi"), "/usr/bin");
    EXPECT_EQ(FolderOf("php-cgi"), "");
}

TEST_F(ProgramSearchTest, CgiEnvironmentInItsOrder)
{
    const std::string script = Write("work/a.php", false);
    ::unsetenv("PHPRC");
    DebugRequest request;
    request.Url = script + "?x=2&y";
    request.Program = "php-cgi";
    request.Pairs.Set("Accept-Language", "de", 0);
    NameValueList environment;
    // This entry must be gone afterwards: the comparison of complete name lists below fails if
    // BuildCgiEnvironment merely adds to the list it is given.
    environment.Set("left over", "1", 0);
    ASSERT_EQ(BuildCgiEnvironment(request, environment), 0);
    std::vector<std::string> names;
    for (const NameValueList::Pair &pair : environment.Pairs())
        names.push_back(pair.Name);
    // The order is part of the comparison. The three names after PATH are expected only if this
    // process has them set, so the test does not depend on the platform.
    std::vector<std::string> expected{"PATH"};
    for (const char *name : {"COMSPEC", "SystemRoot", "WINDIR"}) {
        if (std::getenv(name))
            expected.push_back(name);
    }
    for (const char *name : {"REDIRECT_QUERY_STRING", "REDIRECT_STATUS", "REDIRECT_URL", "SERVER_SOFTWARE",
                             "SERVER_NAME", "SERVER_ADDR", "SERVER_PORT", "REMOTE_ADDR", "SCRIPT_FILENAME",
                             "GATEWAY_INTERFACE", "SERVER_PROTOCOL", "REQUEST_METHOD", "QUERY_STRING", "REQUEST_URI",
                             "PATH_INFO", "PATH_TRANSLATED", "HTTP_ACCEPT_LANGUAGE"})
        expected.push_back(name);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(*environment.Find("QUERY_STRING"), "x=2&y");
    EXPECT_EQ(*environment.Find("PATH_TRANSLATED"), script);
    // SCRIPT_FILENAME carries the CGI program here; the script itself is in PATH_TRANSLATED.
    EXPECT_EQ(*environment.Find("SCRIPT_FILENAME"), "php-cgi");
    EXPECT_EQ(*environment.Find("REQUEST_URI"), request.Url);

    request.Url = Folder.filePath("work/none.php").toStdString();
    EXPECT_EQ(BuildCgiEnvironment(request, environment), -1);
}

} // namespace
} // namespace listener
