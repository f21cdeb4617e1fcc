/*
 * Carries the statement between files and the query model, and the window's state between
 * sessions. Both file dialogs start in FDefaultDir and update it, and the settings keep it for the
 * next session. LoadSettings and SaveSettings mirror each other: key paths, value names and value
 * types must match, or a stored value is passed over. Both work through the one FRegIni object,
 * where the key opened last decides what a read or write reaches.
 */
#include "QuorvaneForm.h"

// The builder window's files: SQL loaded from and saved to files, the help page beside the add-in
// library, and the settings kept in the registry.

#include "AtomicFile.h"
#include "DrawGridEx.h"
#include "Opener.h"
#include "PageControl.h"
#include "Prompts.h"
#include "Registry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <dlfcn.h>

namespace {

const QString SqlFilter = QStringLiteral("SQL script|*.sql|All Files|*.*");

} // namespace

// ---------------------------------------------------------------------------------------------
// SQL files and help

void TQuorvaneForm::actLoadFromFileExecute()
{
    TFileDialogRequest request;
    request.Filter = SqlFilter;
    request.InitialDir = FDefaultDir;
    if (!platform::Prompts().OpenFileDialog(request))
        return;
    // Remembered before the file is read, so the folder stays even when reading or parsing fails.
    FDefaultDir = QFileInfo(request.FileName).absolutePath();
    const QString text = QString::fromUtf8(platform::ReadWholeFile(request.FileName));
    // On a reading error this throws: the old model stays and the pages below are not switched.
    ParseSQL(text);
    SetActivePage(tsDataDiagram);
    pcSelect->SetActivePage(tsSelection);
}

void TQuorvaneForm::actSaveToFileExecute()
{
    TFileDialogRequest request;
    request.Filter = SqlFilter;
    request.DefaultExt = QStringLiteral("sql");
    request.InitialDir = FDefaultDir;
    request.FileName = QStringLiteral("Untitled");
    if (!platform::Prompts().SaveFileDialog(request))
        return;
    // Written as lines: each one ends with a line break.
    platform::WriteFileAtomically(request.FileName, (FSelect->GetSQL() + QStringLiteral("\r\n")).toUtf8());
    FDefaultDir = QFileInfo(request.FileName).absolutePath();
}

QString TQuorvaneForm::HelpFileName()
{
    // dladdr finds the loaded module that contains CreateEmbedded, which gives the library's own
    // folder even when another program is the host process. The application's folder is only the
    // fallback.
    Dl_info info{};
    QString folder;
    if (dladdr(reinterpret_cast<void *>(&TQuorvaneForm::CreateEmbedded), &info) && info.dli_fname)
        folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return folder + QStringLiteral("/Quorvane.html");
}

void TQuorvaneForm::actHelpExecute()
{
    platform::Opener().OpenDocument(HelpFileName());
}

// ---------------------------------------------------------------------------------------------
// Settings

void TQuorvaneForm::LoadSettings()
{
    TRegistry &reg = *FRegIni;
    // A value that is not stored as an integer gives the fallback, so a missing or mistyped
    // setting leaves the current one. The name is looked up in whichever key is open at the time
    // of the call.
    auto readInt = [&reg](const QString &name, int fallback) {
        return reg.GetDataType(name) == rdInteger ? reg.ReadInteger(name) : fallback;
    };
    if (reg.OpenKey(QLatin1Char('\\') + RegKey(), false)) {
        const int state = readInt(QStringLiteral("WindowState"), isMaximized() ? 2 : 0);
        if (state == 2) {
            setWindowState(Qt::WindowMaximized);
        } else {
            setWindowState(Qt::WindowNoState);
            QRect bounds(readInt(QStringLiteral("Left"), x()), readInt(QStringLiteral("Top"), y()),
                         readInt(QStringLiteral("Width"), width()), readInt(QStringLiteral("Height"), height()));
            // Bounds saved on a larger screen are brought back into view. On a 1920 by 1080 screen
            // a left of 1901 exceeds 1900 and moves the window to 0, 0, while 1900 stays; a width
            // of 2500 is cut to 1920.
            const QSize screenSize = (screen() ? screen() : QGuiApplication::primaryScreen())->geometry().size();
            if (bounds.left() > screenSize.width() - 20 || bounds.top() > screenSize.height() - 20)
                bounds.moveTo(0, 0);
            bounds.setWidth(std::min(bounds.width(), screenSize.width()));
            bounds.setHeight(std::min(bounds.height(), screenSize.height()));
            move(bounds.topLeft());
            resize(bounds.size());
        }
        FSplitterWidth = readInt(QStringLiteral("Splitter"), FSplitterWidth);
        FHSplitterHeight = readInt(QStringLiteral("HSplitter"), FHSplitterHeight);
    }
    // DefaultDir sits in the root key, not under RegKey, so it needs an open of its own.
    if (reg.OpenKey(QStringLiteral("\\"), false))
        FDefaultDir = reg.GetDataType(QStringLiteral("DefaultDir")) == rdString ? reg.ReadString(QStringLiteral("DefaultDir")) : QString();
    if (reg.OpenKey(QLatin1Char('\\') + RegKey() + QStringLiteral("\\SelectionColumns"), false))
        for (int i = 0; i < dgSelection->ColCount(); ++i)
            dgSelection->SetColWidth(i, readInt(QString::number(i), dgSelection->ColWidth(i)));
    if (reg.OpenKey(AppearanceKey(), false) && reg.GetDataType(QStringLiteral("Layout")) == rdBinary)
        restoreState(reg.ReadBinaryData(QStringLiteral("Layout")));
    reg.CloseKey();
    // A hidden window is not laid out yet; its positions wait in the two splitter fields.
    if (isVisible())
        ApplySplitters();
}

void TQuorvaneForm::SaveSettings()
{
    TRegistry &reg = *FRegIni;
    reg.OpenKey(QLatin1Char('\\') + RegKey(), true);
    const Qt::WindowStates state = windowState();
    reg.WriteInteger(QStringLiteral("WindowState"), state.testFlag(Qt::WindowMaximized) ? 2 : 0);
    // Only a normal window's bounds are written; otherwise those stored earlier stay, not
    // overwritten by the size of a maximized window.
    if (!(state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        reg.WriteInteger(QStringLiteral("Left"), x());
        reg.WriteInteger(QStringLiteral("Top"), y());
        reg.WriteInteger(QStringLiteral("Width"), width());
        reg.WriteInteger(QStringLiteral("Height"), height());
    }
    // Stored as the sizes of the right and the lower pane, not as distances from the left or top.
    reg.WriteInteger(QStringLiteral("Splitter"), pnRight->width());
    reg.WriteInteger(QStringLiteral("HSplitter"), pcSelect->height());
    // An empty folder is not written, so one stored earlier survives.
    if (!FDefaultDir.isEmpty()) {
        reg.OpenKey(QStringLiteral("\\"), true);
        reg.WriteString(QStringLiteral("DefaultDir"), FDefaultDir);
    }
    reg.OpenKey(QLatin1Char('\\') + RegKey() + QStringLiteral("\\SelectionColumns"), true);
    // Widths are stored by column position, "0", "1" and so on, so reordering the grid's columns
    // would give them each other's widths.
    for (int i = 0; i < dgSelection->ColCount(); ++i)
        reg.WriteInteger(QString::number(i), dgSelection->ColWidth(i));
    reg.OpenKey(AppearanceKey(), true);
    reg.WriteBinaryData(QStringLiteral("Layout"), saveState());
    reg.CloseKey();
}
