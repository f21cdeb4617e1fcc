/*
 * Resolves the help setting to a path on disk and hands that path to the desktop. HelpTarget and
 * LookupTarget only look at the file system; OpenHelp and KeywordLookup open what these return and
 * skip the opener when the path is empty. The disk is examined anew on each call, so a manual that
 * appears or vanishes later is noticed.
 */
#include "HelpRouter.h"

#include "Opener.h"

#include <QDir>
#include <QFileInfo>

QString THelpRouter::HelpTarget() const
{
    if (FHelpFile.isEmpty())
        return {};
    const QFileInfo help(FHelpFile);
    if (help.isFile())
        return help.absoluteFilePath();
    if (help.isDir()) {
        const QFileInfo index(QDir(FHelpFile).filePath(QStringLiteral("index.html")));
        if (index.isFile())
            return index.absoluteFilePath();
    }
    return {};
}

QString THelpRouter::LookupTarget(const QString &Keyword) const
{
    if (QFileInfo(FHelpFile).isDir()) {
        // A keyword is a name, never a path: anything that could leave the folder gets the index.
        QString name = Keyword;
        name.replace(QLatin1Char('_'), QLatin1Char('-'));
        const bool plainName = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
                               && !name.startsWith(QLatin1Char('.')) && !name.contains(QChar(0));
        if (plainName) {
            // "str_replace" looks for "function.str-replace.html"; a keyword without a page falls
            // through to the index below.
            const QFileInfo page(QDir(FHelpFile).filePath(QStringLiteral("function.%1.html").arg(name)));
            if (page.isFile())
                return page.absoluteFilePath();
        }
    }
    return HelpTarget();
}

bool THelpRouter::KeywordLookup(const QString &Keyword)
{
    const QString target = LookupTarget(Keyword);
    return !target.isEmpty() && platform::Opener().OpenDocument(target);
}

bool THelpRouter::OpenHelp()
{
    const QString target = HelpTarget();
    return !target.isEmpty() && platform::Opener().OpenDocument(target);
}
