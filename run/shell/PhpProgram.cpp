/*
 * Reads the PHP program from the run options and, when a run needs one and finds none, sends the
 * user to the options dialog.
 */
#include "PhpProgram.h"

#include "OrvishMain.h"
#include "RunOptionsDialog.h"
#include "RunOptionsModel.h"

#include <QFileInfo>

QString PhpProgram(const TRunOptionsModel &Options)
{
    const QString path = Options.edPathtoexe.trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    // Absolute, because the debug run starts the program in another working folder.
    return QFileInfo(path).absoluteFilePath();
}

QString RequirePhpProgram(TOrvishMain &Main)
{
    QString program = PhpProgram(Main.RunOptions);
    if (!program.isEmpty())
        return program;
    platform::Prompts().MessageDlg(QStringLiteral("Please specify path to PHP executable(php-cgi.exe)"), mtInformation,
                                   mbOK);
    if (frmRunOptions)
        frmRunOptions->ShowOptionsPage(TfrmRunOptions::pgRunOptions);
    return {};
}
