/*
 * Answers the program's prompts with Qt's modal dialogs: messages, files, folders, text input,
 * fonts and colours. Each call blocks until the user is done, then translates Qt's answer into the
 * program's own result codes or types. Message boxes are built separately from being run, and a
 * map from button to result links the two steps. Calls that take a value by reference use it as
 * the starting choice and leave it as it was when the user cancels.
 */
#include "WidgetPrompts.h"

#include "Graphics.h"
#include "TFont.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QPointer>
#include <QPushButton>

namespace {

// A modal dialog that is already open comes first, so a new prompt is stacked above it rather than
// behind it. The result is null when the program has no active window, and the prompt then has no
// parent.
QWidget *ActiveWindow()
{
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// Links one button flag to its Qt counterpart. Qt supplies the text and role of a standard button,
// so caption and role are used only in rows with NoButton.
struct ButtonKind {
    TMsgDlgBtn button;
    QMessageBox::StandardButton standard; // NoButton: a button of our own
    const char *caption;                  // for our own buttons
    QMessageBox::ButtonRole role;
};

// In the order the buttons appear.
constexpr ButtonKind kButtons[] = {
    {mbYes, QMessageBox::Yes, nullptr, QMessageBox::YesRole},
    {mbNo, QMessageBox::No, nullptr, QMessageBox::NoRole},
    {mbOK, QMessageBox::Ok, nullptr, QMessageBox::AcceptRole},
    {mbCancel, QMessageBox::Cancel, nullptr, QMessageBox::RejectRole},
    {mbAbort, QMessageBox::Abort, nullptr, QMessageBox::RejectRole},
    {mbRetry, QMessageBox::Retry, nullptr, QMessageBox::AcceptRole},
    {mbIgnore, QMessageBox::Ignore, nullptr, QMessageBox::AcceptRole},
    {mbAll, QMessageBox::NoButton, "&All", QMessageBox::YesRole},
    {mbNoToAll, QMessageBox::NoToAll, nullptr, QMessageBox::NoRole},
    {mbYesToAll, QMessageBox::YesToAll, nullptr, QMessageBox::YesRole},
    {mbHelp, QMessageBox::Help, nullptr, QMessageBox::HelpRole},
    {mbClose, QMessageBox::Close, nullptr, QMessageBox::RejectRole},
};

} // namespace

// The box owns its buttons, and the keys of Results are pointers to them, so the map is of use
// only while the box lives. Keeping both in one object holds them together.
TWidgetPrompts::TMessageBox TWidgetPrompts::BuildMessageBox(const QString &text, TMsgDlgType type,
                                                            TMsgDlgButtons buttons, const QString &caption,
                                                            QWidget *parent)
{
    TMessageBox result;
    // The title is the given caption, else the default for the message type, else the display name
    // of the application.
    QString title = caption.isEmpty() ? platform::DefaultCaption(type) : caption;
    if (title.isEmpty())
        title = QApplication::applicationDisplayName();
    result.Box = std::make_unique<QMessageBox>(IconOf(type), title, text, QMessageBox::NoButton, parent);
    // With no button asked for, OK is added here rather than by Qt, so that it gets an entry in
    // Results like the others. This must come before the escape result is worked out from the set.
    if (!buttons)
        buttons = mbOK;
    const TModalResult escape = platform::EscapeResult(buttons);
    QAbstractButton *defaultButton = nullptr;
    QAbstractButton *firstButton = nullptr;
    // The loop follows the table, not the caller's set, so the order of the rows also decides
    // which button counts as the first.
    for (const ButtonKind &kind : kButtons) {
        if (!buttons.testFlag(kind.button))
            continue;
        QAbstractButton *button = kind.standard != QMessageBox::NoButton
                                      ? result.Box->addButton(kind.standard)
                                      : result.Box->addButton(QString::fromLatin1(kind.caption), kind.role);
        const TModalResult modalResult = platform::ModalResultOf(kind.button);
        result.Results[button] = modalResult;
        if (!firstButton)
            firstButton = button;
        // Yes or OK becomes the default, whichever comes first in the table; without either, the
        // first button does. Yes with No gives Yes, while No with Cancel gives No.
        if (!defaultButton && (kind.button == mbOK || kind.button == mbYes))
            defaultButton = button;
        // The button whose result equals the escape result is the one that Escape and the close
        // box stand for.
        if (modalResult == escape)
            result.Box->setEscapeButton(button);
    }
    if (auto *push = qobject_cast<QPushButton *>(defaultButton ? defaultButton : firstButton))
        result.Box->setDefaultButton(push);
    return result;
}

TModalResult TWidgetPrompts::MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                        const QString &caption)
{
    TMessageBox message = BuildMessageBox(text, type, buttons, caption, ActiveWindow());
    message.Box->exec();
    // The lookup needs the box still alive, since the keys are its buttons. A click that is not in
    // the map, or none at all, counts as the escape result.
    auto it = message.Results.find(message.Box->clickedButton());
    return it != message.Results.end() ? it->second : platform::EscapeResult(buttons);
}

TModalResult TWidgetPrompts::MessageDlgAt(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                          const std::function<QPoint(QSize)> &place)
{
    TMessageBox message = BuildMessageBox(text, type, buttons, QString(), ActiveWindow());
    // Without a placing function Qt chooses the position. Otherwise the box is first fitted to its
    // contents, because place works out the corner from the final size.
    if (place) {
        message.Box->adjustSize();
        message.Box->move(place(message.Box->frameGeometry().size()));
    }
    message.Box->exec();
    auto it = message.Results.find(message.Box->clickedButton());
    return it != message.Results.end() ? it->second : platform::EscapeResult(buttons);
}

// The request carries the settings in and the answer out. Nothing is written to it until the
// dialog has been accepted with at least one file.
bool TWidgetPrompts::FileDialog(TFileDialogRequest &request, bool save)
{
    QFileDialog dialog(ActiveWindow(), request.Title, request.InitialDir);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must allow a name that does not exist yet, so MultiSelect matters only when opening.
    dialog.setFileMode(save ? QFileDialog::AnyFile
                            : (request.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
    const QStringList filters = platform::FileFilterToNameFilters(request.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1: index 2 selects filters.at(1). A number outside the list is
        // passed over and leaves the dialog's own choice.
        if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
            dialog.selectNameFilter(filters.at(request.FilterIndex - 1));
    }
    // The suffix is handed over without its dot, so ".txt" and "txt" give the same result.
    if (!request.DefaultExt.isEmpty())
        dialog.setDefaultSuffix(request.DefaultExt.startsWith(QLatin1Char('.')) ? request.DefaultExt.mid(1)
                                                                              : request.DefaultExt);
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    request.Files = dialog.selectedFiles();
    request.FileName = request.Files.front();
    // Turns the chosen filter back into a number counted from 1. If it is not in the list, as when
    // there are no filters, FilterIndex keeps its value.
    const qsizetype filter = filters.indexOf(dialog.selectedNameFilter());
    if (filter >= 0)
        request.FilterIndex = int(filter) + 1;
    return true;
}

bool TWidgetPrompts::OpenFileDialog(TFileDialogRequest &request)
{
    return FileDialog(request, false);
}

bool TWidgetPrompts::SaveFileDialog(TFileDialogRequest &request)
{
    return FileDialog(request, true);
}

bool TWidgetPrompts::SelectFolder(const QString &caption, QString &folder)
{
    // The folder passed in is where the dialog starts. An empty result means that the user
    // cancelled.
    const QString chosen = QFileDialog::getExistingDirectory(ActiveWindow(), caption, folder);
    if (chosen.isEmpty())
        return false;
    folder = chosen;
    return true;
}

bool TWidgetPrompts::InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(ActiveWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    // The flag decides, not the text, because the user may confirm an empty line.
    if (ok)
        value = text;
    return ok;
}

TModalResult TWidgetPrompts::ShowModal(QObject *object)
{
    // The cast gives null for an object that is not a dialog, and for null itself; both count as
    // cancelled.
    QPointer<QDialog> dialog = qobject_cast<QDialog *>(object);
    if (!dialog)
        return mrCancel;
    // The result is kept in a local, so the dialog is not touched again after exec. Any code other
    // than Rejected goes back unchanged, so a dialog can end with a modal result of its own.
    const int result = dialog->exec();
    // Closed with the window's close box or Escape: Rejected.
    return result == QDialog::Rejected ? mrCancel : result;
}

bool TWidgetPrompts::ChooseFont(TFont &font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font.ToQFont(), QApplication::activeWindow());
    if (!ok)
        return false;
    font.SetName(chosen.family());
    // A QFont is sized in pixels or in points, and the unused one reads as -1. A size of 16 pixels
    // becomes height -16, while 10.5 points are rounded to size 11.
    if (chosen.pixelSize() > 0)
        font.SetHeight(-chosen.pixelSize());
    else
        font.SetSize(qRound(chosen.pointSizeF()));
    // Starts from an empty set, so a style the user switched off does not linger from the old
    // font.
    TFontStyles style;
    style.setFlag(fsBold, chosen.bold());
    style.setFlag(fsItalic, chosen.italic());
    style.setFlag(fsUnderline, chosen.underline());
    style.setFlag(fsStrikeOut, chosen.strikeOut());
    font.SetStyle(style);
    return true;
}

bool TWidgetPrompts::ChooseColor(TColor &color)
{
    const QColor chosen = QColorDialog::getColor(platform::ColorToQColor(color), QApplication::activeWindow());
    // Cancelling the dialog gives an invalid colour, so the caller's one is kept.
    if (!chosen.isValid())
        return false;
    color = platform::QColorToColor(chosen);
    return true;
}
