/*
 * Derives the tray picture, tip and Start/Stop choice from a TrayInput alone, keeping no state
 * between calls.
 */
#include "TrayState.h"

#include "HarwickIdentity.h"
#include "OsError.h"

namespace listener {

TrayView ComputeTray(const TrayInput &input, const std::function<QString(int)> &errorText)
{
    const QString title = QLatin1String(kProductTitle);
    TrayView view;
    if (input.Status != ListenerStatus::Running) {
        view.StartEnabled = true;
        view.StopEnabled = false;
        view.Icon = kIconStopped;
        if (input.Status == ListenerStatus::Failed) {
            // The system's text is fetched only when the caller gave no function for it.
            const QString text = errorText ? errorText(input.LastError)
                                           : QString::fromLocal8Bit(OsErrorText(input.LastError).c_str());
            // The error number appears in upper-case hexadecimal: 98 reads as 0x62.
            view.Tip = QStringLiteral("%1 is stopped. OSERR (0x%2) '%3'.")
                           .arg(title, QString::number(unsigned(input.LastError), 16).toUpper(), text);
            view.Icon = input.Blink ? kIconRunning : kIconStopped;
        } else {
            view.Tip = title + QStringLiteral(" is stopped.");
        }
    } else {
        view.StartEnabled = false;
        view.StopEnabled = true;
        if (input.Sessions > 0) {
            view.Tip = QStringLiteral("%1 is running.\n%2 client(s)").arg(title).arg(input.Sessions);
            view.Icon = kIconClients;
        } else {
            view.Tip = title + QStringLiteral(" is running.");
            view.Icon = kIconRunning;
        }
    }
    // News shows only in the Blink phase, so picture and tip alternate. A failed start with news
    // swaps between 503 (500 + 3) and 501.
    if (!input.UpdateText.isEmpty() && input.Blink) {
        view.Tip = view.Tip + QLatin1Char('\n') + input.UpdateText;
        view.Icon += kIconNewVersionOffset;
    }
    // Comes last, so a long error text can push the news line out of the tip.
    view.Tip.truncate(kLongestTrayTip);
    return view;
}

} // namespace listener
