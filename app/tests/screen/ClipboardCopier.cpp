// A second program for the clipboard screen test: puts its first argument on the clipboard (with
// "--secret" marked as a password manager marks what it copies), says "ready" on its output and
// keeps serving the data until it is stopped or another program takes the clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    auto *data = new QMimeData;
    data->setText(args[1]);
    if (args.contains(QStringLiteral("--secret")))
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);
    std::puts("ready");
    std::fflush(stdout);
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
        if (!clipboard->ownsClipboard())
            QGuiApplication::quit();
    });
    // Never outlives a test that forgot it.
    QTimer::singleShot(60000, &app, &QGuiApplication::quit);
    return app.exec();
}
