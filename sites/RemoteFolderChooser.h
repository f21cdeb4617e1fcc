#pragma once
// The remote folder chooser ("Select FTP folder"): logs in with the client its caller set up,
// lets the user walk the folders (double click) and make new ones, and answers the folder last
// entered (Label2; empty right after the log-in). Its one warning stands for any client error.
// Closing it closes the connection.

#include <QDialog>

class QLabel;
class QPushButton;
class TMFtp;
class TMFtpListView;

class TfrmSelFolder : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelFolder(QWidget *Parent = nullptr);
    ~TfrmSelFolder() override;

    TMFtpListView *MFtpListView1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr; // the client's current directory
    QLabel *Label3 = nullptr;
    QPushButton *Button1 = nullptr; // Make New Folder
    QPushButton *Button2 = nullptr; // OK
    QPushButton *Button3 = nullptr; // Cancel
    TMFtp *MFtp1 = nullptr;

    // The folder chosen: the one last entered.
    QString Folder() const;

    void Button1Click();
    void MFtpListView1DblClick();

    static constexpr const char *kErrorMessage = "An error occured.Please check your server settings.";

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;

private:
    void CloseConnection();
    void ListAfresh();

    bool FWarned = false;
};
