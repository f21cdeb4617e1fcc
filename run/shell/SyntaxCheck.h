#pragma once
// "PHP Syntax Check": php-cgi's lint on a copy of the active document's text, its parse and
// compile errors listed on the "Syntax Check" page (lvsyntax).
//
// The copy lives in a private folder made for each check (also the program's working folder, so
// no php.ini planted in some current folder is read) and is removed when the check has ended.
// A check still running when the next one starts is killed and replaced: lint has no effects.
// A check that fails without a message (the program cannot start, or ends non-zero with nothing
// listed) lists the reason, so a failed check never looks clean.

#include "PhpMessages.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QTreeView;
class TConsoleIO;
class TEditorFrame;
class TMessageListModel;
class TOrvishMain;

class TSyntaxCheck : public QObject {
    Q_OBJECT
public:
    // Places lvsyntax on its page and makes the main form's checksyntax.
    explicit TSyntaxCheck(TOrvishMain &Main);
    ~TSyntaxCheck() override;

    TMessageListModel *Model() const { return FModel; }
    QTreeView *lvsyntax = nullptr;

    void syntaxcheckExecute();
    void lvsyntaxDblClick();

private:
    TConsoleIO *MakeConsole();
    void checksyntaxReceiveOutput(const QString &Cmd);
    void checksyntaxReceiveError(const QString &Cmd);
    void checksyntaxStatusChange(bool IsRunning);
    void List(const std::vector<run::TPhpMessage> &Messages);
    void AddFailure(const QString &Reason);
    void RemoveCopy();

    TOrvishMain &FMain;
    TMessageListModel *FModel = nullptr;
    QPointer<TEditorFrame> FFrame; // the document the running check reads
    std::string FFolder;           // the private folder of the running check
    run::TPhpMessageReader FOutput;
    run::TPhpMessageReader FErrors;
    QString FFirstLine;            // the first line the program wrote, for a failure
    int FListed = 0;
};
