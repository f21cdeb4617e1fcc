/*
 * Plans an upload folder by folder, then carries it out or just reports it. Run drives the work:
 * Walk fills FPlans from disk, ListRemote and NeedsSending pick the files, and once picking is
 * done MakeFolders, SendFile and DeleteOldTargets take the plans in order. Failures and aborts
 * travel as EFtpBulk; ListRemote and SendFile answer a lost connection with Reconnect. FPlans and
 * the counters are not reset, so one object serves one Run.
 */
#include "FolderPublisher.h"

#include "FileFilters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

using platform::ftp::EFtpBulk;
using platform::ftp::TFtpRemoteEntry;

namespace {

// What the editor's run leaves beside a document; never part of a site.
constexpr const char *kRunCopy = "123temp.php";

QElapsedTimer &ProgressClock()
{
    thread_local QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock;
}

// Local times may carry fractions that a server's time lacks. Without the cut, a local
// 12:00:05.700 would count as newer than its own copy stamped 12:00:05.
QDateTime WholeSecondsUtc(const QDateTime &Time)
{
    QDateTime utc = Time.toUTC();
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return utc;
}

} // namespace

QString PublishResultName(TPublishResult Result)
{
    switch (Result) {
    case TPublishResult::Completed:
        return QStringLiteral("Completed");
    case TPublishResult::Checked:
        return QStringLiteral("Checked");
    case TPublishResult::Aborted:
        return QStringLiteral("Aborted");
    case TPublishResult::Failed:
        break;
    }
    return QStringLiteral("Failed");
}

// FSession takes FJob and FAbort rather than the parameters, as Job has been moved from by then;
// both are declared ahead of it and so exist already. FAbort refers to the caller's flag, which
// must outlive this object.
TFolderPublisher::TFolderPublisher(TPublishJob Job, const std::atomic<bool> &Abort, TCopyEvent Event)
    : FJob(std::move(Job)), FAbort(Abort), FEvent(std::move(Event)),
      FSession(
          FJob.Connection, &FAbort, [this](const QString &Line) { FEvent(pekDiagnostic, Line); },
          [this](qint64 Bytes) {
              const qint64 now = ProgressClock().elapsed();
              // Drops reports that follow the last one within 100 ms, except a file's first
              // (marked by -1) and one that reaches the full size, so even a small file shows
              // 100%.
              if (Bytes < FCurrentSize && FLastProgressMs >= 0 && now - FLastProgressMs < 100)
                  return;
              FLastProgressMs = now;
              const int percent = FCurrentSize > 0 ? int(Bytes * 100 / FCurrentSize) : 100;
              FEvent(pekProgress, QStringLiteral("%1 %2 of %3 bytes (%4%)").arg(FCurrent).arg(Bytes).arg(FCurrentSize).arg(percent));
          })
{
}

void TFolderPublisher::Info(const QString &Text) const
{
    FEvent(pekInfo, Text);
}

void TFolderPublisher::CheckAbort() const
{
    // Shares the session's exception type, so an abort unwinds through the same handlers and Run
    // can return it as a result.
    if (FAbort.load())
        throw EFtpBulk(QStringLiteral("Aborted by the user"), 0, false, true);
}

void TFolderPublisher::Connect()
{
    FSession.Open();
    Info(QStringLiteral("Connected to %1").arg(FJob.Connection.Host));
}

void TFolderPublisher::WaitDelay()
{
    QElapsedTimer waited;
    waited.start();
    // Sleeps in slices of 50 ms so that an abort is noticed early in a delay of 5000 ms.
    while (waited.elapsed() < FJob.AttemptDelayMs) {
        CheckAbort();
        QThread::msleep(50);
    }
}

// Up to MaxAttempts fresh connections; the last failure ends the run.
void TFolderPublisher::Reconnect(const EFtpBulk &Why)
{
    Info(QStringLiteral("Connection lost: %1").arg(Why.Message()));
    for (int attempt = 1;; ++attempt) {
        WaitDelay();
        Info(QStringLiteral("Reconnecting, attempt %1 of %2").arg(attempt).arg(FJob.MaxAttempts));
        try {
            Connect();
            return;
        } catch (const EFtpBulk &error) {
            // Tested after the attempt: with MaxAttempts 2 the second failure is rethrown, and
            // with 0 one attempt is still made.
            if (error.Aborted() || attempt >= FJob.MaxAttempts)
                throw;
        }
    }
}

bool TFolderPublisher::Wanted(const QString &Name) const
{
    if (Name.compare(QLatin1String(kRunCopy), Qt::CaseInsensitive) == 0 || QFileInfo(Name).suffix().compare(u"tmp", Qt::CaseInsensitive) == 0)
        return false;
    return FJob.CopyAll || MatchesAnyMask(Name, SplitMasks(FJob.SourceMask), Qt::CaseInsensitive);
}

// Adds a folder's plan before descending, so parents precede their subfolders in FPlans.
// MakeFolders relies on this when it makes a subfolder without looking at its parent.
void TFolderPublisher::Walk(const QString &Folder, const QString &Relative)
{
    TFolderPlan plan;
    plan.Relative = Relative;
    const QFileInfoList entries = QDir(Folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    QList<QFileInfo> folders;
    for (const QFileInfo &entry : entries) {
        const QString relative = Relative.isEmpty() ? entry.fileName() : Relative + u'/' + entry.fileName();
        if (entry.isDir()) {
            // isDir follows links. Not descending here keeps a link that points back up the tree
            // from recursing without end.
            if (entry.isSymLink())
                Info(QStringLiteral("Skipped link to a folder: ") + relative);
            else if (FJob.SubDirs)
                folders << entry;
            continue;
        }
        // Recorded ahead of the filters: DeleteOldTargets spares these names, so a file that is
        // merely skipped keeps its remote namesake.
        plan.LocalNames << entry.fileName();
        if (!entry.exists())
            continue;   // a link to nothing
        if (!Wanted(entry.fileName())) {
            if (!FJob.CopyAll && !MatchesAnyMask(entry.fileName(), SplitMasks(FJob.SourceMask), Qt::CaseInsensitive))
                continue;
            Info(QStringLiteral("Skipped ") + relative);
            continue;
        }
        // A link to a file is sent as the file it points to.
        const QFileInfo target(entry.canonicalFilePath());
        plan.Files << TLocalFile{entry.absoluteFilePath(), relative, target.size(), WholeSecondsUtc(target.lastModified())};
    }
    FPlans << plan;
    for (const QFileInfo &folder : folders)
        Walk(folder.absoluteFilePath(), Relative.isEmpty() ? folder.fileName() : Relative + u'/' + folder.fileName());
}

// Joins with a single slash: "/site/" and "a/b" give "/site/a/b", "/" and "a" give "/a". An empty
// TargetDir counts as "/", an empty Relative yields the target folder itself.
QString TFolderPublisher::RemotePath(const QString &Relative) const
{
    QString base = FJob.TargetDir.trimmed();
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("/");
    if (Relative.isEmpty())
        return base;
    return base.endsWith(u'/') ? base + Relative : base + u'/' + Relative;
}

void TFolderPublisher::ListRemote(TFolderPlan &Plan)
{
    // Starts the listing over after a lost connection, at most MaxAttempts times; other failures
    // end the run.
    for (int resumes = 0;; ++resumes) {
        try {
            bool exists = false;
            const QList<TFtpRemoteEntry> entries = FSession.ListFolder(RemotePath(Plan.Relative), &exists);
            Plan.Remote.clear();
            for (const TFtpRemoteEntry &entry : entries)
                Plan.Remote.insert(entry.Name, entry);
            Plan.RemoteExists = exists;
            return;
        } catch (const EFtpBulk &error) {
            if (!error.Lost() || resumes >= FJob.MaxAttempts)
                throw;
            Reconnect(error);
        }
    }
}

// Weighs the evidence in order: Replace, absence, size, then the most exact time to be had. A file
// must be strictly later to count as newer, so equal stamps are not sent.
bool TFolderPublisher::NeedsSending(const TFolderPlan &Plan, const TLocalFile &File)
{
    if (FJob.Replace)
        return true;
    const QString name = QFileInfo(File.Relative).fileName();
    const auto it = Plan.Remote.constFind(name);
    if (it == Plan.Remote.constEnd() || it->IsFolder)
        return true;
    // A negative Size is taken as unknown and leaves the decision to the times.
    if (it->Size >= 0 && it->Size != File.Size)
        return true;
    if (it->ExactTime)
        return File.Modified > it->Modified;
    if (FSession.Offers("MDTM")) {
        const QDateTime remote = FSession.Modified(RemotePath(File.Relative));
        if (remote.isValid())
            return File.Modified > remote;
    }
    if (!it->Modified.isValid())
        return true;
    // A listed time is the server's wall clock in an unknown zone: only a clear lead counts.
    QDateTime listed = it->Modified;
    // Relabels the same clock digits as UTC without converting them. With a tolerance of 62
    // minutes and a listed 10:00, a local 11:02 passes as unchanged and 11:03 is sent.
    listed.setTimeSpec(Qt::UTC);
    return File.Modified > listed.addSecs(qint64(FJob.StampToleranceMins) * 60);
}

// Stores the file under the name in sent, checks it, renames it and stamps it. The loop is left
// with a stored copy or by an exception; compress turns false at most once. An error that is
// neither an abort nor a lost connection costs this file alone, as Run catches it and goes on.
void TFolderPublisher::SendFile(TFolderPlan &Plan, const TLocalFile &File)
{
    const QString name = QFileInfo(File.Relative).fileName();
    const QString folder = RemotePath(Plan.Relative);
    const QString target = RemotePath(File.Relative);
    const QString sent = FJob.NoTmpFile ? target : (folder.endsWith(u'/') ? folder : folder + u'/') + TemporaryName(name);
    FCurrent = File.Relative;
    FCurrentSize = File.Size;
    FLastProgressMs = -1;
    FEvent(pekFile, QStringLiteral("Uploading %1 (%2 bytes)").arg(File.Relative).arg(File.Size));

    // A partial copy left by an earlier run is continued when it is shorter than the file.
    qint64 from = 0;
    if (!FJob.NoTmpFile) {
        const auto partial = Plan.Remote.constFind(TemporaryName(name));
        // For a file of 1000 bytes, a part of 400 continues at byte 400. A part of 1000 or more is
        // not appended to; the upload starts over.
        if (partial != Plan.Remote.constEnd() && partial->Size > 0 && partial->Size < File.Size) {
            from = partial->Size;
            Info(QStringLiteral("Resuming %1 from byte %2").arg(File.Relative).arg(from));
        }
    }
    int resumes = 0;
    bool compress = true;
    for (;;) {
        try {
            FBytesSent += FSession.Store(File.Path, sent, from, true, compress);
            // Compressed uploads are checked inside the loop so that a damaged one can be repeated
            // plainly; uncompressed ones are checked after it.
            if (FSession.LastStoreCompressed() && !ArrivedWhole(sent, File)) {
                // Some servers' inflating loses data that compresses very well, and still
                // report success: the plain mode has no such step.
                Info(QStringLiteral("Compressed upload of %1 arrived damaged, sending it uncompressed").arg(File.Relative));
                compress = false;
                continue;
            }
            break;
        } catch (const EFtpBulk &error) {
            // Removing the part makes a later run start this file anew. Under NoTmpFile sent is
            // the target itself and is left in place.
            if (error.Aborted()) {
                if (!FJob.NoTmpFile)
                    FSession.TryDelete(sent);
                throw;
            }
            // Falls back just where compression may be the cause: connection alive, upload from
            // byte 0, a 4xx reply (451 / 100 is 4) and a file that CanCompress accepts.
            if (!error.Lost() && compress && from == 0 && error.Code() / 100 == 4
                && FSession.CanCompress(File.Path, File.Size)) {
                // Some servers cannot inflate what deflates very well: the plain mode always does.
                Info(QStringLiteral("Compressed upload of %1 failed, sending it uncompressed").arg(File.Relative));
                compress = false;
                continue;
            }
            if (!error.Lost())
                throw;
            Reconnect(error);
            // The old offset no longer holds, so the server is asked what it has. With the default
            // limits, a 100000-byte file of which 60000 arrived continues at 60000, while one of
            // 20000 starts at 0. A copy longer than the local file cannot be its beginning, hence
            // the upper bound.
            from = 0;
            if (File.Size >= FJob.MinResumeSize && resumes < FJob.MaxResumeAttempts) {
                ++resumes;
                const qint64 there = FSession.Size(sent);
                if (there > 0 && there <= File.Size)
                    from = there;
                Info(QStringLiteral("Resuming %1 from byte %2").arg(File.Relative).arg(from));
            }
        }
    }
    // Checked before the rename, so a damaged copy never replaces a good one.
    if (!FSession.LastStoreCompressed() && !FSession.Verify(File.Path, sent)) {
        if (!FJob.NoTmpFile)
            FSession.TryDelete(sent);   // a later run must not append to it
        throw EFtpBulk(QStringLiteral("The server's copy of %1 differs from the local file").arg(File.Relative), 0, false);
    }
    if (!FJob.NoTmpFile) {
        try {
            FSession.Rename(sent, target);
        } catch (const EFtpBulk &error) {
            // On a lost connection the target stays untouched. Otherwise it is deleted, and a
            // failure of the second rename goes to Run.
            if (error.Lost())
                throw;
            // Some servers will not rename over a file: make room, then try once more.
            FSession.TryDelete(target);
            FSession.Rename(sent, target);
        }
    }
    // Gives the copy the local time, so that a later run without Replace can find equal stamps in
    // NeedsSending.
    FSession.SetModified(target, File.Modified);
    ++FFilesSent;
    FEvent(pekDelimFile, QStringLiteral("\"%1\",%2,\"sent\"").arg(File.Relative).arg(File.Size));
    // Comes after check and rename, so the local file goes once its copy is in place. If it cannot
    // be deleted, it still counts as sent.
    if (FJob.DeleteAfter) {
        if (QFile::remove(File.Path))
            Info(QStringLiteral("Deleted local file ") + File.Relative);
        else
            Info(QStringLiteral("Cannot delete local file ") + File.Relative);
    }
}

// The size the server reports, then its digest where it offers one.
bool TFolderPublisher::ArrivedWhole(const QString &Remote, const TLocalFile &File)
{
    const qint64 size = FSession.Size(Remote);
    if (size >= 0 && size != File.Size)
        return false;
    return FSession.Verify(File.Path, Remote);
}

// The target folder may lack several levels; a subfolder's parent was made before it.
void TFolderPublisher::MakeFolders(const QString &Relative)
{
    QStringList missing{RemotePath(Relative)};
    if (Relative.isEmpty()) {
        QString path = RemotePath(QString());
        // Climbs until a folder exists, collecting the missing ones outermost first. For /a/b/c
        // where just /a exists, it probes /a/b and /a, then makes /a/b and /a/b/c. The condition
        // stops short of probing "/".
        while (path.lastIndexOf(u'/') > 0) {
            path.truncate(path.lastIndexOf(u'/'));
            bool exists = false;
            FSession.ListFolder(path, &exists);
            if (exists)
                break;
            missing.prepend(path);
        }
    }
    for (const QString &folder : missing) {
        FSession.MakeFolder(folder);
        Info(QStringLiteral("Made folder ") + folder);
    }
}

// Removes files of one remote folder that have no local namesake; remote folders stay. In the test
// for partial copies, 6 is the leading dot plus ".part": ".a.html.part" has 12 characters, and
// mid(1, 6) gives "a.html". A failing Delete is not caught per file and ends the run.
void TFolderPublisher::DeleteOldTargets(const TFolderPlan &Plan)
{
    for (const TFtpRemoteEntry &entry : Plan.Remote) {
        if (entry.IsFolder || Plan.LocalNames.contains(entry.Name))
            continue;
        // A partial copy of a local file belongs to a later resume, not to the old site.
        if (entry.Name.startsWith(u'.') && entry.Name.endsWith(QLatin1String(".part"))
            && Plan.LocalNames.contains(entry.Name.mid(1, entry.Name.size() - 6)))
            continue;
        // With CopyAll off and the mask "*.html", a remote logo.png lies outside the job and
        // stays.
        if (!FJob.CopyAll && !MatchesAnyMask(entry.Name, SplitMasks(FJob.SourceMask), Qt::CaseInsensitive))
            continue;
        const QString path = RemotePath(Plan.Relative.isEmpty() ? entry.Name : Plan.Relative + u'/' + entry.Name);
        if (FJob.CheckOnly) {
            FEvent(pekFile, QStringLiteral("Would delete old target %1").arg(path));
            continue;
        }
        CheckAbort();
        FSession.Delete(path);
        FEvent(pekFile, QStringLiteral("Deleted old target %1").arg(path));
    }
}

TPublishResult TFolderPublisher::Run()
{
    const QFileInfo source(FJob.SourceDir);
    if (FJob.SourceDir.isEmpty() || !source.isDir())
        throw EFtpBulk(QStringLiteral("Local directory not found: ") + FJob.SourceDir, 0, false);
    Walk(source.absoluteFilePath(), QString());
    Connect();
    try {
        int toSend = 0;
        // sending[p] holds indexes into FPlans[p].Files, so neither list may be reordered between
        // picking and sending.
        QList<QList<int>> sending;
        for (TFolderPlan &plan : FPlans) {
            CheckAbort();
            ListRemote(plan);
            QList<int> files;
            for (int i = 0; i < plan.Files.size(); ++i)
                if (NeedsSending(plan, plan.Files[i]))
                    files << i;
            toSend += int(files.size());
            sending << files;
        }
        if (FJob.CheckOnly) {
            for (int p = 0; p < FPlans.size(); ++p) {
                if (!FPlans[p].RemoteExists)
                    FEvent(pekFile, QStringLiteral("Would make folder %1").arg(RemotePath(FPlans[p].Relative)));
                for (int i : sending[p])
                    FEvent(pekFile, QStringLiteral("Would upload %1 (%2 bytes)").arg(FPlans[p].Files[i].Relative).arg(FPlans[p].Files[i].Size));
                if (FJob.DeleteOldTargets)
                    DeleteOldTargets(FPlans[p]);
            }
            Info(QStringLiteral("%1 files would be uploaded").arg(toSend));
            FEvent(pekDelimTotal, QStringLiteral("%1 files to upload").arg(toSend));
            FSession.Close();
            return TPublishResult::Checked;
        }
        for (int p = 0; p < FPlans.size(); ++p) {
            TFolderPlan &plan = FPlans[p];
            if (!plan.RemoteExists) {
                CheckAbort();
                MakeFolders(plan.Relative);
            }
            for (int i : sending[p]) {
                CheckAbort();
                try {
                    SendFile(plan, plan.Files[i]);
                } catch (const EFtpBulk &error) {
                    // An abort or a lost connection would stop the next file too, so both end the
                    // run. Other errors are counted and turn the final result into Failed.
                    if (error.Aborted() || error.Lost())
                        throw;
                    ++FFilesFailed;
                    Info(QStringLiteral("Failed to upload %1: %2").arg(plan.Files[i].Relative, error.Message()));
                    FEvent(pekDelimFile, QStringLiteral("\"%1\",%2,\"failed\"").arg(plan.Files[i].Relative).arg(plan.Files[i].Size));
                }
            }
            // Follows the folder's uploads even if some failed: their names are in LocalNames, so
            // older remote copies survive.
            if (FJob.DeleteOldTargets)
                DeleteOldTargets(plan);
        }
        Info(QStringLiteral("%1 files uploaded, %2 bytes").arg(FFilesSent).arg(FBytesSent));
        FEvent(pekDelimTotal, QStringLiteral("%1 files, %2 bytes").arg(FFilesSent).arg(FBytesSent));
        FSession.Close();
        return FFilesFailed > 0 ? TPublishResult::Failed : TPublishResult::Completed;
    } catch (const EFtpBulk &error) {
        // An abort becomes a return value, other failures are rethrown; the session is closed
        // either way, and files already sent stay on the server.
        if (error.Aborted()) {
            FSession.Close();
            Info(QStringLiteral("Aborted after %1 files").arg(FFilesSent));
            return TPublishResult::Aborted;
        }
        FSession.Close();
        throw;
    }
}
