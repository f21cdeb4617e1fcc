/*
 * Stands in for a user by answering each question from the front of a queue. A question method
 * fills a record that starts out as cancelled, asks Next for an answer, copies an accepted outcome
 * into the caller's arguments and appends the record as its last step. An empty queue, or a
 * mismatch that is checked for, adds a line to FProblems instead of throwing, so the run carries
 * on.
 */
#include "ScriptedPrompts.h"

#include "TFont.h"

TScriptedAnswer TScriptedAnswer::Choose(QStringList files, int filterIndex)
{
    TScriptedAnswer answer{mrOk, std::move(files), {}};
    answer.FilterIndex = filterIndex;
    return answer;
}

TScriptedAnswer TScriptedAnswer::Act(std::function<TModalResult(QObject *Dialog)> action)
{
    // mrCancel matters when action is empty or when the answer reaches a question other than
    // ShowModal, which otherwise returns what the action returns.
    TScriptedAnswer answer{mrCancel, {}, {}};
    answer.Action = std::move(action);
    return answer;
}

QStringList TScriptedPrompts::Messages() const
{
    QStringList texts;
    for (const TPromptRecord &record : FRecords) {
        if (record.Kind == TPromptKind::Message)
            texts << record.Text;
    }
    return texts;
}

bool TScriptedPrompts::Next(TPromptRecord &record, TScriptedAnswer &answer)
{
    // With the script used up, answer keeps the defaults the caller gave it and the caller goes on
    // with its own fallback result.
    if (FScript.empty()) {
        FProblems << QStringLiteral("unscripted question: \"%1\"").arg(record.Text);
        return false;
    }
    // The answer leaves the queue before it is acted on, so questions asked from inside an Action
    // get the ones behind it.
    answer = FScript.front();
    FScript.pop_front();
    return true;
}

TModalResult TScriptedPrompts::MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                          const QString &caption)
{
    if (!buttons)
        buttons = mbOK;
    TPromptRecord record{TPromptKind::Message, text, caption, type, buttons, {}, mrCancel, {}};
    TScriptedAnswer answer;
    // This fallback stands when the script is empty or names a button that was not offered.
    TModalResult result = platform::EscapeResult(buttons);
    if (Next(record, answer)) {
        bool offered = false;
        // Tries the button flags one bit at a time (1, 2, 4 and so on) up to mbClose, so a flag
        // above mbClose would go unnoticed. The answer counts when one of the buttons shown maps
        // to the same modal result.
        for (unsigned bit = 1; bit <= mbClose; bit <<= 1) {
            if (buttons.testFlag(TMsgDlgBtn(bit)) && platform::ModalResultOf(TMsgDlgBtn(bit)) == answer.Result)
                offered = true;
        }
        if (offered)
            result = answer.Result;
        else
            FProblems << QStringLiteral("answer %1 is no button of \"%2\"").arg(answer.Result).arg(text);
    }
    record.Result = result;
    FRecords.push_back(record);
    return result;
}

bool TScriptedPrompts::FileDialog(TPromptKind kind, TFileDialogRequest &request)
{
    // The request is copied before any answer is written into it, so the record shows what was
    // asked rather than what was chosen.
    TPromptRecord record{kind, request.Title, request.Title, mtCustom, {}, request, mrCancel, {}};
    TScriptedAnswer answer;
    bool chosen = false;
    if (Next(record, answer)) {
        if (answer.Result == mrOk && !answer.Files.isEmpty()) {
            if (answer.Files.size() > 1 && !request.MultiSelect) {
                FProblems << QStringLiteral("several files chosen in \"%1\" without MultiSelect").arg(request.Title);
            } else {
                request.Files = answer.Files;
                request.FileName = answer.Files.front();
                request.FilterIndex = answer.FilterIndex;
                chosen = true;
            }
        } else if (answer.Result != mrCancel) {
            FProblems << QStringLiteral("a file chooser \"%1\" needs files or a cancel").arg(request.Title);
        }
    }
    record.Result = chosen ? mrOk : mrCancel;
    FRecords.push_back(record);
    return chosen;
}

TModalResult TScriptedPrompts::MessageDlgAt(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                            const std::function<QPoint(QSize)> &place)
{
    const TModalResult result = MessageDlg(text, type, buttons);
    // MessageDlg appends one record as its last step, so back() is the question just asked.
    if (place)
        FRecords.back().Position = place(FPlacedSize);
    return result;
}

bool TScriptedPrompts::OpenFileDialog(TFileDialogRequest &request)
{
    return FileDialog(TPromptKind::OpenFile, request);
}

bool TScriptedPrompts::SaveFileDialog(TFileDialogRequest &request)
{
    return FileDialog(TPromptKind::SaveFile, request);
}

bool TScriptedPrompts::SelectFolder(const QString &caption, QString &folder)
{
    TPromptRecord record{TPromptKind::SelectFolder, folder, caption, mtCustom, {}, {}, mrCancel, {}};
    TScriptedAnswer answer;
    bool chosen = Next(record, answer) && answer.Result == mrOk;
    if (chosen)
        folder = answer.Text;
    record.Result = chosen ? mrOk : mrCancel;
    FRecords.push_back(record);
    return chosen;
}

bool TScriptedPrompts::InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    TPromptRecord record{TPromptKind::Input, prompt, caption, mtCustom, {}, {}, mrCancel, {}};
    TScriptedAnswer answer;
    bool confirmed = Next(record, answer) && answer.Result == mrOk;
    if (confirmed)
        value = answer.Text;
    record.Result = confirmed ? mrOk : mrCancel;
    FRecords.push_back(record);
    return confirmed;
}

TModalResult TScriptedPrompts::ShowModal(QObject *dialog)
{
    TPromptRecord record{TPromptKind::Dialog, dialog ? dialog->objectName() : QString(), {}, mtCustom, {}, {}, mrCancel, {}};
    TScriptedAnswer answer;
    // The record is appended after the Action has run, so questions asked inside the dialog come
    // first in FRecords: a dialog that shows one message leaves Message, then Dialog.
    if (Next(record, answer))
        record.Result = answer.Action ? answer.Action(dialog) : answer.Result;
    FRecords.push_back(record);
    return record.Result;
}

TScriptedAnswer TScriptedAnswer::PickFont(std::function<void(TFont &Font)> setFont)
{
    TScriptedAnswer answer{mrOk, {}, {}};
    answer.FontAction = std::move(setFont);
    return answer;
}

TScriptedAnswer TScriptedAnswer::PickColor(TColor color)
{
    TScriptedAnswer answer{mrOk, {}, {}};
    answer.Color = color;
    return answer;
}

bool TScriptedPrompts::ChooseFont(TFont &font)
{
    TPromptRecord record{TPromptKind::Font, font.Name(), {}, mtCustom, {}, {}, mrCancel, {}};
    TScriptedAnswer answer;
    bool chosen = Next(record, answer) && answer.Result == mrOk;
    if (chosen && answer.FontAction)
        answer.FontAction(font);
    else if (chosen)
        FProblems << QStringLiteral("a font chooser needs a font or a cancel");
    record.Result = chosen ? mrOk : mrCancel;
    FRecords.push_back(record);
    return chosen;
}

bool TScriptedPrompts::ChooseColor(TColor &color)
{
    // The starting colour goes into the record as a decimal number, before the choice overwrites
    // it.
    TPromptRecord record{TPromptKind::Color, QString::number(color), {}, mtCustom, {}, {}, mrCancel, {}};
    TScriptedAnswer answer;
    bool chosen = Next(record, answer) && answer.Result == mrOk;
    if (chosen)
        color = TColor(answer.Color);
    record.Result = chosen ? mrOk : mrCancel;
    FRecords.push_back(record);
    return chosen;
}
