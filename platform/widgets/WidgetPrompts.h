#pragma once
// The prompts service of the program: message boxes, file and folder choosers and input lines on
// Qt Widgets, each modal over the active window. Install it at start-up with
// platform::SetPrompts; it must outlive every question asked.

#include "Prompts.h"

#include <QMessageBox>

#include <map>
#include <memory>

class TWidgetPrompts : public IPrompts {
public:
    TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                            const QString &caption = QString()) override;
    TModalResult MessageDlgAt(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                              const std::function<QPoint(QSize)> &place) override;
    bool OpenFileDialog(TFileDialogRequest &request) override;
    bool SaveFileDialog(TFileDialogRequest &request) override;
    bool SelectFolder(const QString &caption, QString &folder) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
    TModalResult ShowModal(QObject *dialog) override;
    bool ChooseFont(TFont &font) override;
    bool ChooseColor(TColor &color) override;

    // A message box with the buttons in their usual order, the default and escape buttons set,
    // and what each button answers. Shown by MessageDlg; separate so that it can be inspected.
    struct TMessageBox {
        std::unique_ptr<QMessageBox> Box;
        std::map<QAbstractButton *, TModalResult> Results;
    };
    static TMessageBox BuildMessageBox(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                       const QString &caption, QWidget *parent);

private:
    bool FileDialog(TFileDialogRequest &request, bool save);
};
