#include "Prompts.h"

#include <cstdio>

namespace platform {

namespace {

class TClosedPrompts final : public IPrompts {
public:
    TModalResult MessageDlg(const QString &text, TMsgDlgType, TMsgDlgButtons buttons, const QString &) override
    {
        Log("message", text);
        return EscapeResult(buttons);
    }
    // The comma logs first and then yields false; the request stays as the caller filled it.
    bool OpenFileDialog(TFileDialogRequest &request) override { return Log("open file", request.Title), false; }
    bool SaveFileDialog(TFileDialogRequest &request) override { return Log("save file", request.Title), false; }
    bool SelectFolder(const QString &caption, QString &) override { return Log("select folder", caption), false; }
    bool InputQuery(const QString &caption, const QString &, QString &) override
    {
        return Log("input", caption), false;
    }
    TModalResult ShowModal(QObject *dialog) override
    {
        Log("dialog", dialog ? dialog->objectName() : QString());
        return mrCancel;
    }

private:
    static void Log(const char *kind, const QString &text)
    {
        std::fprintf(stderr, "No prompts service: %s \"%s\" answered as closed\n", kind, qPrintable(text));
    }
};

TClosedPrompts gClosedPrompts;
IPrompts *gPrompts = nullptr;

} // namespace

TModalResult ModalResultOf(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbClose: return mrClose;
    case mbHelp: return mrNone;
    }
    return mrNone;
}

TModalResult EscapeResult(TMsgDlgButtons buttons)
{
    if (!buttons)
        return mrOk; // a dialog without buttons shows OK
    if (buttons.testFlag(mbCancel))
        return mrCancel;
    if (buttons.testFlag(mbNo))
        return mrNo;
    if (buttons.testFlag(mbOK))
        return mrOk;
    // Walks the buttons from the lowest bit up to mbClose, the highest one, so a button added
    // above it would need a new bound. Abort with Retry gives mrAbort. Help is skipped because it
    // has no closing result; Help alone ends at mrCancel.
    for (unsigned bit = 1; bit <= mbClose; bit <<= 1) {
        if (buttons.testFlag(TMsgDlgBtn(bit)) && TMsgDlgBtn(bit) != mbHelp)
            return ModalResultOf(TMsgDlgBtn(bit));
    }
    return mrCancel;
}

QString DefaultCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: return QString();
    }
    return QString();
}

QStringList FileFilterToNameFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Takes captions and masks in pairs; a last caption without masks is dropped, and an empty
    // filter gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &mask : masks) {
            mask = mask.trimmed();
            // As a wildcard "*.*" asks for a dot and would hide a file such as "Makefile".
            if (mask == QLatin1String("*.*"))
                mask = QStringLiteral("*");
        }
        // Masks that were only blanks are empty after trimming; if none remain, the entry shows
        // all files.
        masks.removeAll(QString());
        if (masks.isEmpty())
            masks << QStringLiteral("*");
        result << parts.at(i).trimmed() + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return result;
}

IPrompts &Prompts()
{
    return gPrompts ? *gPrompts : gClosedPrompts;
}

IPrompts *SetPrompts(IPrompts *prompts)
{
    // The previous service is returned so that callers can put it back; nested replacements must
    // be undone in reverse order.
    IPrompts *previous = gPrompts;
    gPrompts = prompts;
    return previous;
}

} // namespace platform

// Not pure virtual, so a service without a font chooser answers false and leaves the font alone.
bool IPrompts::ChooseFont(TFont &font)
{
    (void)font;
    return false;
}

bool IPrompts::ChooseColor(TColor &color)
{
    (void)color;
    return false;
}
