#pragma once
// A prompts service for tests: answers come from a script, in order, and every question is
// recorded with what was asked and what was answered. A question the script did not foresee, or
// an answer that does not fit it (a button the dialog does not have, files for a message), is
// answered as if the dialog had been closed and listed in Problems(), which tests check.

#include "Prompts.h"
#include "TColor.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

struct TScriptedAnswer {
    TModalResult Result = mrCancel;
    QStringList Files; // for file choosers
    QString Text;      // for input and folder choosers

    static TScriptedAnswer Button(TModalResult result) { return {result, {}, {}}; }
    static TScriptedAnswer Cancel() { return {mrCancel, {}, {}}; }
    static TScriptedAnswer Choose(QStringList files, int filterIndex = 1);
    static TScriptedAnswer Enter(QString text) { return {mrOk, {}, std::move(text)}; }
    // For a modal dialog: runs Action on the dialog object (the test drives its widgets there,
    // further questions it asks take the next answers) and answers what Action returns.
    static TScriptedAnswer Act(std::function<TModalResult(QObject *Dialog)> action);
    // For a font chooser: SetFont changes the font it was given (as the user would), and the
    // choice is confirmed.
    static TScriptedAnswer PickFont(std::function<void(TFont &Font)> setFont);
    // For a colour chooser: the colour chosen.
    static TScriptedAnswer PickColor(TColor color);
    int FilterIndex = 1;
    std::function<TModalResult(QObject *Dialog)> Action = nullptr;
    std::function<void(TFont &Font)> FontAction = nullptr;
    int32_t Color = 0;
};

enum class TPromptKind { Message, OpenFile, SaveFile, SelectFolder, Input, Dialog, Font, Color };

struct TPromptRecord {
    TPromptKind Kind = TPromptKind::Message;
    QString Text;      // message text, input prompt, dialog object name, file chooser title
    QString Caption;   // as passed (empty means the default caption)
    TMsgDlgType Type = mtCustom;
    TMsgDlgButtons Buttons;
    TFileDialogRequest Request; // as the code set it up, for file choosers
    TModalResult Result = mrCancel; // what was answered
    std::optional<QPoint> Position; // where a placed message dialog of PlacedSize() would stand
};

class TScriptedPrompts : public IPrompts {
public:
    TScriptedPrompts() = default;
    TScriptedPrompts(std::initializer_list<TScriptedAnswer> answers) : FScript(answers) {}

    void Add(TScriptedAnswer answer) { FScript.push_back(std::move(answer)); }
    TScriptedPrompts &operator<<(TModalResult result) { Add(TScriptedAnswer::Button(result)); return *this; }

    const std::vector<TPromptRecord> &Records() const { return FRecords; }
    // Message texts in the order asked (the common check).
    QStringList Messages() const;
    QStringList Problems() const { return FProblems; }
    // Answers the script still holds.
    size_t Remaining() const { return FScript.size(); }

    TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                            const QString &caption = QString()) override;
    // Answers as MessageDlg and records where Place puts a dialog of PlacedSize().
    TModalResult MessageDlgAt(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                              const std::function<QPoint(QSize)> &place) override;
    QSize PlacedSize() const { return FPlacedSize; }
    void SetPlacedSize(QSize size) { FPlacedSize = size; }
    bool OpenFileDialog(TFileDialogRequest &request) override;
    bool SaveFileDialog(TFileDialogRequest &request) override;
    bool SelectFolder(const QString &caption, QString &folder) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
    TModalResult ShowModal(QObject *dialog) override;
    bool ChooseFont(TFont &font) override;
    bool ChooseColor(TColor &color) override;

private:
    bool Next(TPromptRecord &record, TScriptedAnswer &answer);
    bool FileDialog(TPromptKind kind, TFileDialogRequest &request);

    std::deque<TScriptedAnswer> FScript;
    std::vector<TPromptRecord> FRecords;
    QStringList FProblems;
    QSize FPlacedSize{320, 120};
};
