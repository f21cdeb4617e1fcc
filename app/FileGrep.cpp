#include "FileGrep.h"

#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kReadChunk = 64 * 1024;

// In UTC: a conversion to local time reads the zone file each time, which would cost more than
// the search of a small file. The dialog shows the times in local time.
QDateTime TimeOf(const struct statx_timestamp &Stamp)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(Stamp.tv_sec) * 1000 + Stamp.tv_nsec / 1000000, Qt::UTC);
}

// Whether we may not write the file, judged by its mode bits as the owner, group or others we
// are (so that a file without write bits counts as read-only for the superuser too).
bool ReadOnlyForUs(const struct statx &St, uid_t User, gid_t Group)
{
    if (St.stx_uid == User)
        return !(St.stx_mode & S_IWUSR);
    if (St.stx_gid == Group)
        return !(St.stx_mode & S_IWGRP);
    return !(St.stx_mode & S_IWOTH);
}

bool InWindow(const TGrepDateWindow &Window, const QDateTime &Time)
{
    return !Window.On || (Time >= Window.After && Time <= Window.Before);
}

struct TFolderId {
    dev_t Dev;
    ino_t Ino;
    bool operator<(const TFolderId &Other) const { return std::pair(Dev, Ino) < std::pair(Other.Dev, Other.Ino); }
};

} // namespace

// ---- Masks --------------------------------------------------------------------------------------

TFileMasks::TFileMasks(const QString &Masks)
{
    for (const QString &part : Masks.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString mask = part.trimmed().toLower();
        if (!mask.isEmpty())
            FMasks << mask;
    }
}

namespace {

// "?" any one character, "*" any run; the rest compares as it stands.
bool WildcardMatch(QStringView Mask, QStringView Name)
{
    qsizetype m = 0, n = 0, star = -1, resume = 0;
    while (n < Name.size()) {
        if (m < Mask.size() && (Mask[m] == QLatin1Char('?') || Mask[m] == Name[n])) {
            ++m;
            ++n;
        } else if (m < Mask.size() && Mask[m] == QLatin1Char('*')) {
            star = m++;
            resume = n;
        } else if (star >= 0) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < Mask.size() && Mask[m] == QLatin1Char('*'))
        ++m;
    return m == Mask.size();
}

} // namespace

bool TFileMasks::Matches(QStringView Name) const
{
    if (FMasks.isEmpty())
        return true;
    const QString lower = Name.toString().toLower();
    return std::any_of(FMasks.cbegin(), FMasks.cend(), [&lower](const QString &Mask) {
        // "*.*" names every file, also one without an extension.
        return Mask == QLatin1String("*.*") || WildcardMatch(Mask, lower);
    });
}

// ---- The worker ---------------------------------------------------------------------------------

TFileGrep::TFileGrep(QObject *Parent) : QObject(Parent)
{
    qRegisterMetaType<TGrepFoundFile>();
    qRegisterMetaType<TGrepSummary>();
}

TFileGrep::~TFileGrep()
{
    Cancel();
    if (FThread)
        FThread->wait();
}

void TFileGrep::Start(const TFileGrepSettings &Settings)
{
    if (FThread) {
        Cancel();
        FThread->wait();
        FThread.reset();
    }
    FCancel.store(false);
    FExamined.store(0);
    FThread.reset(QThread::create([this, Settings] { Run(Settings); }));
    FThread->start(QThread::LowestPriority);
}

void TFileGrep::Cancel()
{
    FCancel.store(true);
}

bool TFileGrep::Running() const
{
    return FThread && FThread->isRunning();
}

bool TFileGrep::Wait(unsigned long Milliseconds)
{
    return !FThread || FThread->wait(Milliseconds);
}

void TFileGrep::Run(const TFileGrepSettings &Settings)
{
    const TFileMasks masks(Settings.FileMasks);
    const TFileGrepMatcher matcher(Settings.SearchString, Settings.MatchCase, Settings.WholeWordsOnly);
    TGrepSummary summary;
    std::set<TFolderId> seen;
    // Folders still to walk, the next one last.
    std::vector<std::string> pending;
    const QStringList roots = Settings.Dirs.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (auto it = roots.crbegin(); it != roots.crend(); ++it) {
        const QString root = it->trimmed();
        if (root.isEmpty())
            continue;
        // The folder the user named is taken through its links.
        char *real = ::realpath(QFile::encodeName(root).constData(), nullptr);
        if (real) {
            pending.emplace_back(real);
            ::free(real);
        }
    }

    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    QByteArray bytes;
    std::vector<std::string> names;
    std::vector<std::string> subdirs;
    while (!pending.empty()) {
        if (Cancelling()) {
            emit Cancelled();
            return;
        }
        std::string dir = std::move(pending.back());
        pending.pop_back();
        const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0)
            continue;
        struct stat dirSt {};
        if (::fstat(dirFd, &dirSt) != 0 || !seen.insert(TFolderId{dirSt.st_dev, dirSt.st_ino}).second) {
            ::close(dirFd);
            continue;
        }
        if (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        const QString dirText = QFile::decodeName(QByteArray::fromStdString(dir)) + (dir == "/" ? "" : "/");
        emit FolderChanged(dirText);

        names.clear();
        subdirs.clear();
        if (DIR *stream = ::fdopendir(::dup(dirFd))) {
            while (const dirent *entry = ::readdir(stream)) {
                const char *name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                    continue;
                names.emplace_back(name);
            }
            ::closedir(stream);
        }
        std::sort(names.begin(), names.end());

        for (const std::string &name : names) {
            if (Cancelling())
                break;
            struct statx st {};
            if (::statx(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
                continue;
            if (S_ISLNK(st.stx_mode)) {
                // A link to a file is searched as that file; a link to a folder is never followed.
                if (::statx(dirFd, name.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0 || !S_ISREG(st.stx_mode))
                    continue;
            } else if (S_ISDIR(st.stx_mode)) {
                if (Settings.RecurseSubDirs)
                    subdirs.push_back(dir == "/" ? "/" + name : dir + "/" + name);
                continue;
            }
            if (!S_ISREG(st.stx_mode))
                continue;
            const QString fileName = QFile::decodeName(QByteArray::fromStdString(name));
            if (!masks.Matches(fileName) || fileName.startsWith(QLatin1Char('.')) || ReadOnlyForUs(st, user, group))
                continue;
            const qint64 size = qint64(st.stx_size);
            if ((Settings.MinSize > 0 && size < Settings.MinSize) || (Settings.MaxSize > 0 && size > Settings.MaxSize))
                continue;
            TGrepFoundFile found;
            found.Dir = dirText;
            found.Name = fileName;
            found.Size = size;
            found.Created = (st.stx_mask & STATX_BTIME) ? TimeOf(st.stx_btime) : TimeOf(st.stx_ctime);
            found.Accessed = TimeOf(st.stx_atime);
            found.Modified = TimeOf(st.stx_mtime);
            if (!InWindow(Settings.Created, found.Created) || !InWindow(Settings.Accessed, found.Accessed)
                || !InWindow(Settings.Modified, found.Modified))
                continue;
            FExamined.fetch_add(1, std::memory_order_relaxed);

            // The bytes, read a chunk at a time so that Stop is heard inside a big file.
            // Searching does not count as reading the file: its access time stays where it was
            // (where we may ask for that), so the "Accessed" window still means the user's reads.
            int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
            if (fd < 0 && errno == EPERM)
                fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            bytes.resize(0);
            bytes.reserve(qsizetype(size) + kReadChunk);
            bool readOk = true;
            for (;;) {
                if (Cancelling())
                    break;
                const qsizetype at = bytes.size();
                bytes.resize(at + kReadChunk);
                const ssize_t got = ::read(fd, bytes.data() + at, size_t(kReadChunk));
                if (got <= 0) {
                    bytes.resize(at);
                    readOk = got == 0;
                    break;
                }
                bytes.resize(at + got);
                // A short read that reaches the size the file had is its end (saves a call).
                if (got < kReadChunk && bytes.size() >= size)
                    break;
            }
            ::close(fd);
            if (Cancelling())
                break;
            if (!readOk)
                continue;
            // Most files are judged from their bytes; the others are decoded as a document is.
            if (const std::optional<bool> judged = matcher.JudgeBytes(bytes)) {
                if (!*judged)
                    continue;
            } else if (!matcher.Contains(DecodeGrepFile(bytes).Text, &FCancel)) {
                continue;
            }
            if (Settings.Replace) {
                const QString full = dirText + fileName;
                QString error;
                switch (RewriteGrepFile(full, matcher, Settings.ReplaceWith, &error)) {
                case TGrepRewrite::Failed:
                    summary.Failures << QStringLiteral("%1: %2").arg(full, error);
                    continue;
                case TGrepRewrite::Replaced:
                    summary.Replaced << full;
                    break;
                case TGrepRewrite::Unchanged:
                    break;
                }
            }
            ++summary.Found;
            emit Found(found);
        }
        ::close(dirFd);
        if (Cancelling())
            continue; // reported at the top of the loop
        for (auto it = subdirs.rbegin(); it != subdirs.rend(); ++it)
            pending.push_back(std::move(*it));
    }
    if (Cancelling()) {
        emit Cancelled();
        return;
    }
    emit Finished(summary);
}
