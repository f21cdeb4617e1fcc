#pragma once
// One open document: an editor control over its own text source, the document's file name and
// untitled name, and where a document that came from an FTP site or a project came from.
// The main form creates frames and hosts each on a tab of its page control.

#include <QString>
#include <QWidget>

#include <functional>

class THyperlinkHighlighter;
class TImageList;
class TSyntaxMemo;
class TSyntTextSource;
class TSyntAnalyzer;
struct TRunOptionsModel;

class TEditorFrame : public QWidget {
    Q_OBJECT
public:
    explicit TEditorFrame(QWidget *Parent = nullptr);
    ~TEditorFrame() override;

    TSyntaxMemo *EditorMaster = nullptr;
    TSyntTextSource *TextSource = nullptr;
    THyperlinkHighlighter *HyperlinkHighlighter1 = nullptr;
    // The options in force (bracket closing); null closes nothing.
    const TRunOptionsModel *Options = nullptr;

    QString FFileName;     // full path; empty for an untitled document
    QString FUntitledName; // "Untitled-" and a number
    // Origin of a document downloaded from an FTP site or opened from a project (set by the
    // features that open such documents).
    QString FFtpSiteName, FFtpServer, FFtpUserName, FFtpPassword;
    quint16 FFtpPort = 0;
    bool FFtpPassive = false;
    int FFtpTransferMode = 0;
    QString FFtpRemoteDir, FFtpRemoteFile, FFtpTitle;
    int FFromProject = 0;
    QString FProjectName;
    int FProjectIndex = 0;
    QString FProjectUrl;

    // Fired after every UpdateCaption.
    std::function<void(TEditorFrame *Sender)> FOnCaptionChange;

    // Loads the file (encoding and line breaks detected); raises EFileError and keeps the old
    // name and text when it cannot be read. A frame deleted while its big file loads cancels the
    // load, and this returns without touching the frame (callers check it with a QPointer).
    void LoadFromFile(const QString &FileName);
    // Saves under FileName and takes that name. Answers false when the user declined to
    // overwrite a read-only file; raises EFileError when the file cannot be written, leaving the
    // old file, the old name and the modified state as they were.
    bool SaveToFile(const QString &FileName);
    // As SaveToFile, but once the file is written and before the document takes the new name,
    // OnUpload is asked to store the written file under the remote name FFtpRemoteFile.
    bool SaveAndUpload(const QString &FileName);
    // Stores a written local file of this document on its FTP site (set by the main form).
    std::function<void(TEditorFrame *Sender, const QString &LocalFile)> OnUpload;
    // The bytes read of a big file while it loads (the main form shows them).
    std::function<void(qint64 Read, qint64 Total)> OnLoadProgress;
    // A dropped colour changed a lexer style, which every document on that lexer shows.
    std::function<void()> OnStylesChanged;

    bool GetModified() const;
    void SetModified(bool Value);
    // The file name part of FFileName; an untitled document's own untitled name.
    QString GetDisplayName() const;
    // The tab's caption: the remote file name of an FTP document, else the display name.
    void UpdateCaption();
    // True when FileName names the same file as FFileName: both made canonical (symbolic links
    // resolved) and compared exactly; an untitled document never matches.
    bool IsSameFile(const QString &FileName) const;
    bool IsUntitled() const { return FFileName.isEmpty(); }

    // The lexer of the document (null: plain text).
    TSyntAnalyzer *Lexer() const;
    void SetLexer(TSyntAnalyzer *Lexer);

    // The gutter's pictures (shared by every document).
    void SetGutterImages(TImageList *Images);

private:
    // Typing: closes brackets and quotes, Tab over a selection indents it.
    void EditorMasterInsertChar(char32_t C);
    void EditorMasterExecuteCommand(int Command, bool &Handled);

signals:
    // The text's modified state changed (the tab shows it).
    void ModifiedChanged(TEditorFrame *Frame);
    // The editor got the focus or was clicked: the shared tools follow it.
    void EditorEntered(TEditorFrame *Frame);
};
