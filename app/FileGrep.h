#pragma once
// The file search of "find in files": a worker thread walks the folders, picks the files by
// mask, attributes, size and dates, and looks for the text in each (FileGrepMatcher.h). For a
// replace it also rewrites each file it reports. The worker never touches a widget: it reports
// through queued signals that arrive in the thread that owns this object (the GUI thread).
//
// The walk never follows a symbolic link to a folder, and it remembers every folder it has
// entered (by device and inode), so overlapping start folders and links cannot list a file twice
// or loop. Read-only files (not writable by us) and hidden files (a name starting with ".") are
// neither reported nor changed. Stop sets one flag that the worker checks between files and every
// 64 KB inside a file.

#include "FileGrepMatcher.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QThread;

// A time window on one of a file's dates: files whose date lies in [After, Before] pass.
struct TGrepDateWindow {
    bool On = false;
    QDateTime After;
    QDateTime Before;
};

struct TFileGrepSettings {
    // Several masks separated by ";", blanks around them ignored; "?" and "*" are wildcards and
    // an empty text means every file.
    QString FileMasks;
    // Several folders separated by ";".
    QString Dirs;
    bool RecurseSubDirs = true;
    QString SearchString;
    bool MatchCase = false;
    bool WholeWordsOnly = false;
    // 0: no limit.
    qint64 MinSize = 0;
    qint64 MaxSize = 0;
    // "Created" is the birth time where the file system keeps one, else the status-change time.
    TGrepDateWindow Created;
    TGrepDateWindow Accessed;
    TGrepDateWindow Modified;
    // Replace each occurrence in the files found by ReplaceWith.
    bool Replace = false;
    QString ReplaceWith;
};

// One file reported.
struct TGrepFoundFile {
    QString Dir;  // with a trailing "/"
    QString Name;
    qint64 Size = 0;
    QDateTime Created;
    QDateTime Accessed;
    QDateTime Modified;
};

// The end of a walk that was not cancelled.
struct TGrepSummary {
    int Found = 0;
    // "file: reason" for each file that could not be read or rewritten while replacing.
    QStringList Failures;
    // The files rewritten.
    QStringList Replaced;
};

Q_DECLARE_METATYPE(TGrepFoundFile)
Q_DECLARE_METATYPE(TGrepSummary)

// Whether Name passes one of the masks (parsed as FileMasks says), ignoring case.
class TFileMasks {
public:
    explicit TFileMasks(const QString &Masks);
    bool Matches(QStringView Name) const;

private:
    QStringList FMasks; // lower case; empty: every file
};

class TFileGrep : public QObject {
    Q_OBJECT
public:
    explicit TFileGrep(QObject *Parent = nullptr);
    ~TFileGrep() override; // stops a running walk and waits for it

    // Starts a walk (a running one is stopped first).
    void Start(const TFileGrepSettings &Settings);
    // Asks the walk to end; Cancelled follows.
    void Cancel();
    bool Running() const;
    // Waits for the worker to end (tests, shutdown); true when it has.
    bool Wait(unsigned long Milliseconds);
    // Files examined by the current or last walk (the work done, for tests and benchmarks).
    int FilesExamined() const { return FExamined.load(); }

    // The file walk and matching on the calling thread; the signals are emitted from it.
    void Run(const TFileGrepSettings &Settings);

signals:
    void Found(const TGrepFoundFile &File);
    void FolderChanged(const QString &Dir);
    void Finished(const TGrepSummary &Summary);
    void Cancelled();

private:
    bool Cancelling() const { return FCancel.load(std::memory_order_relaxed); }

    std::unique_ptr<QThread> FThread;
    std::atomic<bool> FCancel{false};
    std::atomic<int> FExamined{0};
};
