#pragma once
// The one way code asks the user something: message dialogs, file and folder choosers, a line of
// input and modal dialogs all go through the prompts service, which answers with the modal
// results below. The program installs the widget implementation at start-up (platform_widgets);
// tests install a TScriptedPrompts (ScriptedPrompts.h) that answers from a script and records
// every question. Code that runs without a window (the engine) depends only on this interface.
// Questions are asked from the GUI thread only.

#include <QFlags>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TFont;
enum TColor : int32_t;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;
inline constexpr TModalResult mrClose = 11;

// The icon and the default caption of a message dialog.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4,
    mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8, mbYesToAll = 1u << 9,
    mbHelp = 1u << 10, mbClose = 1u << 11,
};
Q_DECLARE_FLAGS(TMsgDlgButtons, TMsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(TMsgDlgButtons)
inline constexpr TMsgDlgButtons mbYesNo = TMsgDlgButtons(mbYes | mbNo);
inline constexpr TMsgDlgButtons mbYesNoCancel = TMsgDlgButtons(mbYes | mbNo | mbCancel);
inline constexpr TMsgDlgButtons mbOKCancel = TMsgDlgButtons(mbOK | mbCancel);

namespace platform {

// The modal result a button gives (mbOK -> mrOk ...); mrNone for mbHelp.
TModalResult ModalResultOf(TMsgDlgBtn button);
// The answer when a dialog is closed without a button: Cancel, else No, else OK, else the first
// one offered. No buttons at all means a single OK.
TModalResult EscapeResult(TMsgDlgButtons buttons);
// The caption of a dialog of that type when none is given ("Warning", "Error", "Information",
// "Confirm"); empty for mtCustom, which shows the application's name.
QString DefaultCaption(TMsgDlgType type);
// "Text files (*.txt)|*.txt;*.text|All files|*.*" -> {"Text files (*.txt) (*.txt *.text)",
// "All files (*)"}: the filter form the file choosers show.
QStringList FileFilterToNameFilters(const QString &filter);

} // namespace platform

// A file chooser's settings and, after a positive answer, its choice.
struct TFileDialogRequest {
    QString Title;
    QString Filter;       // "caption|masks|caption|masks", masks separated by ";"
    int FilterIndex = 1;  // 1-based; set to the filter chosen
    QString InitialDir;
    QString FileName;     // proposed name; set to the (first) chosen file
    QString DefaultExt;   // added to a saved name without extension (without the dot: "php")
    bool MultiSelect = false;
    QStringList Files;    // every chosen file
};

class IPrompts {
public:
    virtual ~IPrompts() = default;

    // A message dialog; answers the modal result of the button pressed, EscapeResult(buttons) when
    // the dialog is closed otherwise. An empty caption takes DefaultCaption(type).
    virtual TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                    const QString &caption = QString()) = 0;
    // A message dialog placed on the screen by Place, which gets the dialog's size and answers its
    // top left corner in screen coordinates. A service that cannot place dialogs asks as
    // MessageDlg does.
    virtual TModalResult MessageDlgAt(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                      const std::function<QPoint(QSize)> &place)
    {
        Q_UNUSED(place);
        return MessageDlg(text, type, buttons);
    }
    // File choosers: true with request.Files / FileName / FilterIndex set, false when cancelled.
    virtual bool OpenFileDialog(TFileDialogRequest &request) = 0;
    virtual bool SaveFileDialog(TFileDialogRequest &request) = 0;
    // A folder chooser starting at `folder`; true with `folder` set to the choice.
    virtual bool SelectFolder(const QString &caption, QString &folder) = 0;
    // One line of input starting with `value`; true with `value` set when confirmed.
    virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value) = 0;
    // Shows a modal dialog (a QDialog in the program) and answers its modal result; a dialog
    // closed without a result answers mrCancel.
    virtual TModalResult ShowModal(QObject *dialog) = 0;
    // The font chooser starting at `font`; true with `font` set to the choice. Without a chooser
    // the answer is false.
    virtual bool ChooseFont(TFont &font);
    // The colour chooser starting at `color` (an RGB or a system colour); true with `color` set to
    // the chosen RGB colour.
    virtual bool ChooseColor(TColor &color);
};

namespace platform {

// The service in use: the installed one, else a silent stand-in that logs each question to stderr
// and answers as if the dialog had been closed (EscapeResult, false).
IPrompts &Prompts();
// Installs a service (not owned; nullptr goes back to the stand-in); returns the previous one.
IPrompts *SetPrompts(IPrompts *prompts);

// Installs a service for the lifetime of the guard (tests).
class TPromptsGuard {
public:
    explicit TPromptsGuard(IPrompts &prompts) : FPrevious(SetPrompts(&prompts)) {}
    ~TPromptsGuard() { SetPrompts(FPrevious); }
    TPromptsGuard(const TPromptsGuard &) = delete;
    TPromptsGuard &operator=(const TPromptsGuard &) = delete;

private:
    IPrompts *FPrevious;
};

} // namespace platform
