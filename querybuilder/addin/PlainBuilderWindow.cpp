// A builder window of the add-in's own: a SQL text and a connection, with the modal run, the close
// query and the main menu the add-in object drives.

#include "BuilderWindow.h"

#include "MyMetaData.h"
#include "MySqlConnection.h"
#include "Prompts.h"
#include "SQLParser.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>

#include <algorithm>

namespace {

// Holds a SQL text, shows it on an editable page and runs modally through a local event loop. The
// text last taken stays in FSQL; the page is a copy whose modified flag tells whether the user
// edited it, and such edits count only while the connection is open. In a modal run, closing first
// settles the result and asks the close query, and the hide that follows ends the loop.
class TPlainForm : public QMainWindow {
public:
    TPlainForm()
    {
        setWindowTitle(QStringLiteral("Quorvane for MySQL"));
        setObjectName(QStringLiteral("QuorvaneForm"));
        QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("Disconnect"), this, [this] { Disconnect(); });
        file->addAction(QStringLiteral("Exit"), this, [this] { close(); });
        FText = new QPlainTextEdit(this);
        FText->setObjectName(QStringLiteral("meSQL"));
        setCentralWidget(FText);
        FMetaData.SetQuery(&FConnection);
        resize(640, 480);
    }

    void SetSQL(const QString &text)
    {
        // Stored before parsing, so a refused text is already in place. With an open connection
        // the writer's layout replaces it, and later changes are measured against that layout, not
        // against the text as given.
        FSQL = text;
        if (FConnection.IsOpen()) {
            try {
                TSelect select(&FMetaData);
                if (!text.isEmpty())
                    ReadSelect(text, select);
                FSQL = select.GetSQL();
            } catch (const Exception &) {
                // A text the reader refuses is kept as it was given.
            }
        }
        ShowText();
    }

    // Connected, the text as edited on the page; an unedited page stands for the text taken.
    QString GetSQL() { return FConnection.IsOpen() && FText->document()->isModified() ? FText->toPlainText() : FSQL; }
    // Compares texts, not the page's flag: a letter typed and deleted again leaves the text
    // unmodified, and without a connection the answer is false.
    bool Modified() { return GetSQL() != FSQL; }

    void Connect(const TConnectionSettings &settings)
    {
        platform::MySqlConnectionParams params;
        params.User = settings.UserName;
        params.Password = settings.Password;
        params.Database = settings.Database;
        params.ConnectTimeout = static_cast<unsigned>(std::max(0, settings.ConnectionTimeout));
        if (settings.Port > 0)
            params.Port = static_cast<unsigned>(settings.Port);
        // Protocol 2 with "/tmp/db.sock" sets the socket path; protocol 2 with "db1", or protocol
        // 1 with either, sets the host. An empty server leaves the default host.
        if (settings.Protocol == 2 && settings.Server.startsWith(QLatin1Char('/')))
            params.UnixSocket = settings.Server;
        else if (!settings.Server.isEmpty())
            params.Host = settings.Server;
        // Closed in every case, so settings with Connected false just disconnect, and a failed
        // Open does not bring the former connection back.
        FConnection.Close();
        if (settings.Connected)
            FConnection.Open(params);
    }

    bool LoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool on) { FLoginPrompt = on; }

    // Also drops the user's edits, since the page is loaded again from FSQL. The add-in object's
    // close query relies on this when the user answers No.
    void Disconnect()
    {
        FConnection.Close();
        ShowText();
    }

    int ShowModal()
    {
        // Zero means that no result is chosen yet; closeEvent tests for it, so a result left from
        // an earlier run must not remain.
        FModalResult = 0;
        setWindowModality(Qt::ApplicationModal);
        show();
        raise();
        activateWindow();
        QEventLoop loop;
        // Points to a local object, so it is set only for the length of the run and cleared before
        // the loop goes out of scope.
        FLoop = &loop;
        loop.exec();
        FLoop = nullptr;
        setWindowModality(Qt::NonModal);
        return FModalResult;
    }

    int ModalResult() const { return FModalResult; }
    void SetModalResult(int result) { FModalResult = result; }
    void SetCloseQuery(std::function<bool()> query) { FCloseQuery = std::move(query); }
    void SetMainMenuVisible(bool visible) { menuBar()->setVisible(visible); }
    bool MainMenuVisible() const { return !menuBar()->isHidden(); }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Set before the query runs, so the query can still replace it: on a plain close 0 becomes
        // mrCancel, and a Yes to applying changes then makes it mrOk.
        if (FLoop && FModalResult == 0)
            FModalResult = mrCancel;
        if (FCloseQuery && !FCloseQuery()) {
            event->ignore();
            return;
        }
        QMainWindow::closeEvent(event);
    }

    void hideEvent(QHideEvent *event) override
    {
        QMainWindow::hideEvent(event);
        // Ends the run however the window came to be hidden, not only after a close. A refused
        // close hides nothing, so the loop goes on.
        if (FLoop)
            FLoop->quit();
    }

private:
    void ShowText()
    {
        FText->setPlainText(FSQL);
        // Marks the page as unedited, so GetSQL answers with FSQL until the user types.
        FText->document()->setModified(false);
    }

    // Declared before FMetaData, which is given its address, so the connection is destroyed after
    // it.
    platform::MySqlConnection FConnection;
    TMyMetaData FMetaData;
    QPlainTextEdit *FText;
    QString FSQL;
    bool FLoginPrompt = true;
    int FModalResult = 0;
    QEventLoop *FLoop = nullptr;
    std::function<bool()> FCloseQuery;
};

// The form is a widget: a host that holds it as a child frees it with its own widgets, which the
// add-in object notices; otherwise it goes with this object.
class TPlainBuilderWindow : public IBuilderWindow {
public:
    ~TPlainBuilderWindow() override { delete FForm.data(); }

    QWidget *Widget() override { return FForm; }
    void SetSQL(const QString &text) override { FForm->SetSQL(text); }
    QString GetSQL() override { return FForm->GetSQL(); }
    bool Modified() override { return FForm->Modified(); }
    void Connect(const TConnectionSettings &settings) override { FForm->Connect(settings); }
    bool LoginPrompt() const override { return FForm->LoginPrompt(); }
    void SetLoginPrompt(bool on) override { FForm->SetLoginPrompt(on); }
    void Disconnect() override { FForm->Disconnect(); }
    int ShowModal() override { return FForm->ShowModal(); }
    int ModalResult() const override { return FForm->ModalResult(); }
    void SetModalResult(int result) override { FForm->SetModalResult(result); }
    void SetCloseQuery(std::function<bool()> query) override { FForm->SetCloseQuery(std::move(query)); }
    void SetMainMenuVisible(bool visible) override { FForm->SetMainMenuVisible(visible); }
    bool MainMenuVisible() const override { return FForm->MainMenuVisible(); }

private:
    // Made without a parent, so this object must delete it unless a host widget has adopted and
    // destroyed it.
    QPointer<TPlainForm> FForm = new TPlainForm;
};

} // namespace

std::unique_ptr<IBuilderWindow> MakeBuilderWindow() { return std::make_unique<TPlainBuilderWindow>(); }
