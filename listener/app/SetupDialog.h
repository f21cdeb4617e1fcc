#pragma once
// The Setup dialog "WQD Listener : Setup": bind address, port, IDE class, code page, the break
// options and the update check. It fills itself 100 ms after it shows (the lists may take a
// moment), from the settings file; OK checks the port, reconfigures the listener and stays open
// when that fails; Reset fills the defaults without applying anything. Only one is open at a time.

#include "ListenerSettings.h"
#include "SetupLists.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace listener {

class ListenerCore;

inline constexpr char kAllAddresses[] = "<ALL ADDRESSES>";
inline constexpr char kInvalidPortText[] = "Invalid port value.";
inline constexpr char kRestartFailedText[] =
    "Can not restart listener. See log window for more details.\n"
    "Possibly, the TCP port is already in-use by another application,\n"
    "or previous local debugging session is not completely terminated.\n";
inline constexpr int kSetupFillDelayMs = 100;

// Where the dialog's lists come from; tests give their own.
struct SetupSources {
    std::function<QString()> Addresses = GetLocalAddresses;
    std::function<QList<IdeClass>()> IdeClasses = LoadIdeClasses;
    std::function<QList<CodePageEntry>()> CodePages = LoadCodePages;
};

class SetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit SetupDialog(ListenerCore &core, QWidget *parent = nullptr, SetupSources sources = {});
    ~SetupDialog() override;

    // The Setup dialog that is open, or none.
    static SetupDialog *Current();

    bool Filled() const { return FFilled; }

    // Fills the controls from the settings file.
    void Fill();
    // Fills the controls from the defaults; nothing is applied.
    void Reset();
    // OK: checks, reconfigures and closes; stays open when something is wrong.
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FillControls(const ListenerSettings &settings, const GeneralSettings &general);
    void ShowWhatIsThis();
    int SelectedCodePage() const;
    QUuid SelectedIdeClass() const;

    ListenerCore &FCore;
    SetupSources FSources;
    QList<IdeClass> FIdeClasses;
    QList<CodePageEntry> FCodePages;
    bool FFilled = false;
    bool FFillPending = false;

    QComboBox *FAddress;
    QLineEdit *FPort;
    QComboBox *FIdeClass;
    QComboBox *FCodePage;
    QCheckBox *FBreakOnLoad;
    QCheckBox *FBreakOnFinish;
    QCheckBox *FDisableUpdates;
};

} // namespace listener
