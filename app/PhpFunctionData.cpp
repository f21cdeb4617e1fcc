/*
 * Fills the main form's two PHP function lists and reports the files that could not be read in one
 * status message.
 */
#include "PhpFunctionData.h"

#include "OrvishMain.h"

#include "ProgramFolders.h"

#include <QLabel>

void LoadPhpFunctionData(TOrvishMain &Main)
{
    QStringList missing;
    // Collects failures instead of stopping, so one missing file does not keep the other from
    // loading.
    const auto load = [&](TPhpFunctionList &List, const QString &Name) {
        if (!List.LoadFromFile(platform::ProfileFile(Name)))
            missing << Name;
    };
    load(Main.FPhpHints, QStringLiteral("phphints.dat"));
    load(Main.FPhpDescriptions, QStringLiteral("phpdescr.dat"));
    if (!missing.isEmpty())
        Main.SBPanels[5]->setText(QStringLiteral("PHP function data missing from the profile (%1): "
                                                 "no parameter hints or descriptions.")
                                      .arg(missing.join(QStringLiteral(", "))));
}
