// The interface generator refuses definitions it cannot turn into sound proxies and stubs, and
// says where the fault is.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Only the exit code and the error stream are kept; nothing the generator prints to standard
// output reaches the tests.
struct TRun {
    int ExitCode;
    QString Errors;
};

// Writes idl to Case.idl under dir, runs the Python generator on it with dir/out as target, and
// waits for it to end. Every call reuses the same two paths, so output from one run is still there
// for the next.
TRun Generate(const QTemporaryDir &dir, const QByteArray &idl)
{
    const QString file = dir.filePath(QStringLiteral("Case.idl"));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(idl);
    // Closing flushes the buffered text to disk; the child process could otherwise read a short or
    // empty file.
    out.close();
    QProcess generator;
    generator.start(QStringLiteral(COM_TEST_PYTHON),
                    {QStringLiteral(COM_TEST_COMIDL), file, dir.filePath(QStringLiteral("out"))});
    EXPECT_TRUE(generator.waitForFinished(20000));
    return {generator.exitCode(), QString::fromUtf8(generator.readAllStandardError())};
}

TEST(ComIdl, MalformedDefinitionsAreRefusedWithTheirLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct TCase {
        const char *What;
        const char *Idl;
        int Line;
    };
    const TCase cases[] = {
        {"unknown type", "interface IA : IUnknown {11111111-2222-3333-4444-555555555555} {\n"
                         "    HRESULT M([in] float x);\n};\n", 2},
        {"[out] without a pointer", "interface IA : IUnknown {11111111-2222-3333-4444-555555555555} {\n"
                                    "    HRESULT M([out] long x);\n};\n", 2},
        {"interface [in] without a pointer", "interface IA : IUnknown {11111111-2222-3333-4444-555555555555} {\n"
                                             "    HRESULT M([in] IA x);\n};\n", 2},
        {"iid_is naming nothing", "interface IA : IUnknown {11111111-2222-3333-4444-555555555555} {\n"
                                  "    HRESULT M([in] long n,\n      [out, iid_is(iid)] void **p);\n};\n", 3},
        {"base not defined", "\ninterface IA : IB {11111111-2222-3333-4444-555555555555} {\n};\n", 2},
        {"malformed identifier", "interface IA : IUnknown {1111111-2222-3333-4444-555555555555} {\n};\n", 1},
        {"method not answering HRESULT", "interface IA : IUnknown {11111111-2222-3333-4444-555555555555} {\n"
                                         "    long M();\n};\n", 2},
    };
    for (const TCase &c : cases) {
        const TRun run = Generate(dir, c.Idl);
        EXPECT_EQ(run.ExitCode, 1) << c.What;
        EXPECT_TRUE(run.Errors.contains(QStringLiteral("Case.idl:%1:").arg(c.Line))) << c.What << ": "
                                                                                     << run.Errors.toStdString();
        // This holds only while no earlier run in dir has succeeded, which is why the valid
        // definition is generated after the loop.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out/Case.h")))) << c.What;
    }

    const TRun good = Generate(dir, "enum E { A = 40000 };\n"
                                    "interface IA : IUnknown {11111111-2222-3333-4444-555555555555} {\n"
                                    "    HRESULT M([in] E e, [out] E *back);\n};\n"
                                    "interface IB : IA {11111111-2222-3333-4444-555555555556} {\n"
                                    "    HRESULT N([in] IA *a, [out] IB **b);\n};\n");
    EXPECT_EQ(good.ExitCode, 0) << good.Errors.toStdString();
    QFile source(dir.filePath(QStringLiteral("out/Case_ps.cpp")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray text = source.readAll();
    // IB's proxy carries IA's method at slot 3 and its own at slot 4.
    EXPECT_TRUE(text.contains("FChannel->Invoke(Iid, 4, w_, &reply_)")) << text.constData();
    // Five counts the whole table of IB: three methods of IUnknown, then M from IA and N of its
    // own.
    EXPECT_TRUE(text.contains("&IB::Iid, \"IB\", 5,"));
}

} // namespace
