#include "HelpRouter.h"

#include "Opener.h"

#include <QFileInfo>

bool THelpRouter::KeywordLookup(const QString &Keyword)
{
    // The keyword cannot be passed to a file opened by the desktop's program.
    Q_UNUSED(Keyword);
    if (FHelpFile.isEmpty() || !QFileInfo(FHelpFile).isFile())
        return false;
    return platform::Opener().OpenDocument(FHelpFile);
}
