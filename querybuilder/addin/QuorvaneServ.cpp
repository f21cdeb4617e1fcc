// The add-in library's one class: TQuorvane, the object a host creates by class id and drives
// through IQuorvane. Each object makes one builder window on first need; the owner window is
// shared by all objects of the library and given back when the last one goes.

#include "BuilderWindow.h"
#include "IQuorvane.h"
#include "InprocServer.h"

#include "DesktopOpener.h"
#include "Opener.h"
#include "Prompts.h"
#include "WidgetPrompts.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

const char *const SVersion = "1.11";
const QString SApplyChanges = QStringLiteral("Content is modified. Apply changes?");

// The builder windows of every object of this library, in the order they were made.
QList<IBuilderWindow *> &BuilderWindows()
{
    static QList<IBuilderWindow *> windows;
    return windows;
}

// The host's top-level window that the builder windows stay above (0: none).
WindowHandle ApplicationWindow = 0;

// The text GetSQL last handed out.
QByteArray &SQLBuffer()
{
    static QByteArray buffer;
    return buffer;
}

// The host widget a handle names, or null. The handle is looked up, never used as a pointer.
QWidget *HostWidget(WindowHandle handle)
{
    return handle ? QWidget::find(static_cast<WId>(handle)) : nullptr;
}

QString FromText(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

// Trailing blanks and control characters go.
QString RightTrimmed(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.left(end);
}

// This library's own prompts service and opener serve the builder unless the library's copy of
// the platform already has them.
void InstallServices()
{
    static TWidgetPrompts prompts;
    static TDesktopOpener opener;
    static bool done = false;
    if (done)
        return;
    done = true;
    if (IPrompts *previous = platform::SetPrompts(&prompts))
        platform::SetPrompts(previous);
    if (IOpener *previous = platform::SetOpener(&opener))
        platform::SetOpener(previous);
}

void ApplyOwner(IBuilderWindow *window)
{
    QWidget *widget = window->Widget();
    if (!widget->isWindow())
        return;
    widget->winId();
    QWindow *handle = widget->windowHandle();
    QWidget *owner = HostWidget(ApplicationWindow);
    if (owner)
        owner->winId();
    if (handle)
        handle->setTransientParent(owner ? owner->windowHandle() : nullptr);
}

// Runs a method's body on the GUI thread; any exception becomes `failure`.
template <class Body>
HRESULT Guarded(HRESULT failure, Body &&body) noexcept
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        return RPC_E_WRONG_THREAD;
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

class TQuorvane : public TComObject<IQuorvane> {
public:
    ~TQuorvane() override
    {
        if (FWindow)
            BuilderWindows().removeAll(FWindow.get());
        if (BuilderWindows().isEmpty())
            ApplicationWindow = 0;
        FWindow.reset();
    }

    HRESULT GetVersion(const char **version) override
    {
        if (!version)
            return E_POINTER;
        *version = SVersion;
        return S_OK;
    }

    HRESULT SetOwnerWindow(WindowHandle owner) override
    {
        return Guarded(E_FAIL, [&]() -> HRESULT {
            QWidget *host = HostWidget(owner);
            const WindowHandle top = host ? static_cast<WindowHandle>(host->window()->winId()) : 0;
            if (owner == ApplicationWindow)
                return 1;
            ApplicationWindow = top;
            for (IBuilderWindow *window : BuilderWindows())
                ApplyOwner(window);
            return S_OK;
        });
    }

    HRESULT SetParentWindow(WindowHandle parent) override
    {
        return Guarded(E_FAIL, [&]() -> HRESULT {
            IBuilderWindow *window = Window();
            QWidget *widget = window->Widget();
            QWidget *host = HostWidget(parent);
            const bool wasVisible = widget->isVisible();
            if (host) {
                widget->setParent(host, Qt::Widget);
                widget->setGeometry(0, 0, host->width(), host->height());
                window->SetMainMenuVisible(false);
            } else {
                widget->setParent(nullptr, Qt::Window);
                window->SetMainMenuVisible(true);
                ApplyOwner(window);
            }
            if (wasVisible)
                widget->show();
            return S_OK;
        });
    }

    HRESULT SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) override
    {
        return Guarded(E_FAIL, [&]() -> HRESULT {
            Window()->Widget()->setGeometry(left, top, width, height);
            return S_OK;
        });
    }

    HRESULT Connect(const char *userName, const char *password, const char *server, const char *database,
                    std::int32_t connectionTimeout, std::int32_t port, std::uint8_t connected, std::uint8_t,
                    std::int32_t protocol) override
    {
        return Guarded(1, [&]() -> HRESULT {
            IBuilderWindow *window = Window();
            TConnectionSettings settings;
            settings.UserName = FromText(userName);
            settings.Password = FromText(password);
            settings.Server = FromText(server);
            settings.Database = FromText(database);
            settings.ConnectionTimeout = connectionTimeout;
            settings.Port = port;
            settings.Connected = connected != 0;
            settings.Protocol = protocol;
            const bool prompt = window->LoginPrompt();
            window->SetLoginPrompt(false);
            HRESULT result = S_OK;
            try {
                window->Connect(settings);
            } catch (const std::exception &error) {
                platform::Prompts().MessageDlg(QString::fromUtf8(error.what()), mtError, mbOK);
                result = 1;
            } catch (...) {
                result = 1;
            }
            window->SetLoginPrompt(prompt);
            return result;
        });
    }

    HRESULT Disconnect() override
    {
        return Guarded(E_FAIL, [&]() -> HRESULT {
            Window()->Disconnect();
            return S_OK;
        });
    }

    HRESULT Show() override
    {
        return Guarded(E_FAIL, [&]() -> HRESULT {
            IBuilderWindow *window = Window();
            window->SetCloseQuery(nullptr);
            QWidget *widget = window->Widget();
            widget->show();
            widget->raise();
            widget->activateWindow();
            return S_OK;
        });
    }

    HRESULT ShowModal(std::int32_t *modalResult) override
    {
        if (!modalResult)
            return E_POINTER;
        return Guarded(E_FAIL, [&]() -> HRESULT {
            IBuilderWindow *window = Window();
            window->SetCloseQuery([window] { return CloseQuery(window); });
            QWidget *widget = window->Widget();
            const bool minimise = widget->windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
            widget->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
            struct TRestore {
                QWidget *Widget;
                bool Minimise;
                ~TRestore() { Widget->setWindowFlag(Qt::WindowMinimizeButtonHint, Minimise); }
            } restore{widget, minimise};
            *modalResult = window->ShowModal();
            return S_OK;
        });
    }

    HRESULT GetModified(std::int32_t *modified) override
    {
        if (!modified)
            return E_POINTER;
        return Guarded(E_FAIL, [&]() -> HRESULT {
            *modified = Window()->Modified() ? 1 : 0;
            return S_OK;
        });
    }

    HRESULT SetSQL(const char *sql) override
    {
        return Guarded(1, [&]() -> HRESULT {
            Window()->SetSQL(RightTrimmed(FromText(sql)));
            return S_OK;
        });
    }

    HRESULT GetSQL(const char **sql) override
    {
        if (!sql)
            return E_POINTER;
        return Guarded(E_FAIL, [&]() -> HRESULT {
            SQLBuffer() = RightTrimmed(Window()->GetSQL()).toUtf8();
            *sql = SQLBuffer().constData();
            return S_OK;
        });
    }

private:
    // The object's window, made on first need.
    IBuilderWindow *Window()
    {
        if (!FWindow || !FWidget) {
            // A host that destroyed the widget the builder sat in took the builder with it.
            if (FWindow)
                BuilderWindows().removeAll(FWindow.get());
            FWindow.reset();
            InstallServices();
            FWindow = MakeBuilderWindow();
            FWidget = FWindow->Widget();
            BuilderWindows().append(FWindow.get());
            ApplyOwner(FWindow.get());
        }
        return FWindow.get();
    }

    // Before a modal builder closes: a changed text is applied (Yes), dropped (No) or the window
    // stays (Cancel).
    static bool CloseQuery(IBuilderWindow *window)
    {
        if (!window->Modified())
            return true;
        switch (platform::Prompts().MessageDlg(SApplyChanges, mtConfirmation, mbYesNoCancel)) {
        case mrYes:
            window->SetModalResult(mrOk);
            return true;
        case mrNo:
            window->Disconnect();
            return true;
        default:
            window->SetModalResult(mrCancel);
            return false;
        }
    }

    std::unique_ptr<IBuilderWindow> FWindow;
    QPointer<QWidget> FWidget;
};

HRESULT CreateQuorvane(REFIID iid, void **object) { return CreateComObject<TQuorvane>(iid, object); }

const TServerClass Classes[] = {
    {CLSID_Quorvane, "Quorvane.Quorvane", nullptr, "", &CreateQuorvane},
};

} // namespace

PENDREL_INPROC_SERVER(Classes)
