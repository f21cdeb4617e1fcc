#pragma once
// What the add-in object needs of its builder window. The object makes one window on first use
// through MakeBuilderWindow and drives it only through this interface.

#include <QString>

#include <functional>
#include <memory>

class QWidget;

struct TConnectionSettings {
    QString UserName;
    QString Password;
    QString Server;
    QString Database;
    int ConnectionTimeout = 0;
    int Port = 0;
    bool Connected = false;
    int Protocol = 0; // TQuorvaneProtocol
};

class IBuilderWindow {
public:
    virtual ~IBuilderWindow() = default;

    // The top-level widget of the builder.
    virtual QWidget *Widget() = 0;

    virtual void SetSQL(const QString &text) = 0;
    virtual QString GetSQL() = 0;
    virtual bool Modified() = 0;

    // Takes the settings and opens or closes the connection as they say; throws on failure.
    virtual void Connect(const TConnectionSettings &settings) = 0;
    virtual bool LoginPrompt() const = 0;
    virtual void SetLoginPrompt(bool on) = 0;
    // The window's Disconnect action.
    virtual void Disconnect() = 0;

    // Shows the window modal until it is hidden; answers the modal result.
    virtual int ShowModal() = 0;
    virtual int ModalResult() const = 0;
    virtual void SetModalResult(int result) = 0;
    // Asked before the window closes; false keeps it open. Null: it always closes.
    virtual void SetCloseQuery(std::function<bool()> query) = 0;
    virtual void SetMainMenuVisible(bool visible) = 0;
    virtual bool MainMenuVisible() const = 0;
};

std::unique_ptr<IBuilderWindow> MakeBuilderWindow();
