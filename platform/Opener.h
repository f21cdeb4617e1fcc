#pragma once
// Opening a web address or a file with the desktop's program for it goes through one injectable
// opener. The program installs the desktop implementation (platform_widgets); tests install a
// TRecordingOpener and check what would have been opened.

#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

class IOpener {
public:
    virtual ~IOpener() = default;
    // True when the desktop accepted the request.
    virtual bool OpenUrl(const QUrl &url) = 0;
    bool OpenDocument(const QString &fileName) { return OpenUrl(QUrl::fromLocalFile(fileName)); }
    // Starts Program detached, without a shell, with the address as its only argument; true when
    // it started. The stand-in opens nothing.
    virtual bool OpenWith(const QString &program, const QUrl &url)
    {
        (void)program;
        (void)url;
        return false;
    }
};

class TRecordingOpener : public IOpener {
public:
    bool OpenUrl(const QUrl &url) override
    {
        FOpened.push_back(url);
        return FAccept;
    }
    bool OpenWith(const QString &program, const QUrl &url) override
    {
        FOpenedWith.push_back({program, url});
        return FAccept;
    }
    const std::vector<QUrl> &Opened() const { return FOpened; }
    // The OpenWith requests: program and address.
    const std::vector<std::pair<QString, QUrl>> &OpenedWith() const { return FOpenedWith; }
    // What the next requests answer (true by default).
    void SetAccept(bool accept) { FAccept = accept; }

private:
    std::vector<QUrl> FOpened;
    std::vector<std::pair<QString, QUrl>> FOpenedWith;
    bool FAccept = true;
};

namespace platform {

// The opener in use: the installed one, else a stand-in that logs the request to stderr and
// answers false.
IOpener &Opener();
// Installs an opener (not owned; nullptr goes back to the stand-in); returns the previous one.
IOpener *SetOpener(IOpener *opener);

class TOpenerGuard {
public:
    explicit TOpenerGuard(IOpener &opener) : FPrevious(SetOpener(&opener)) {}
    ~TOpenerGuard() { SetOpener(FPrevious); }
    TOpenerGuard(const TOpenerGuard &) = delete;
    TOpenerGuard &operator=(const TOpenerGuard &) = delete;

private:
    IOpener *FPrevious;
};

} // namespace platform
