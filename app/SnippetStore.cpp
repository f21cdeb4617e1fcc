/*
 * Keeps the snippet records in memory between Open, which reads the JSON file or falls back to the
 * starter set, and Close, which writes them back when needed. Append, Update, Remove and Swap
 * change the vector and set FModified, which Close consults. Code from the dialog and the starters
 * passes through WithCrLf on its way in. Two counters hand out ids, so a new record goes to the
 * end and the id order holds.
 */
#include "SnippetStore.h"

#include "AtomicFile.h"
#include "Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// The order of the steps matters: paired and lone line ends first become LF, then each LF becomes
// CRLF. "a\r\nb\rc" turns into "a\nb\nc" and then into "a\r\nb\r\nc"; without the first step the
// pair would count as two line ends.
QString WithCrLf(QString Code)
{
    Code.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Code.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Code.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return Code;
}

struct TStarter {
    const char *Name;
    const char *Description;
    const char *Code;
};

// The order here is the order of the table, since StarterSet numbers the entries from 1.
const TStarter kStarters[] = {
    {"if", "condition", "if ($a > $b) {\n    \n}"},
    {"if else", "two-way condition", "if ($a > $b) {\n    \n} else {\n    \n}"},
    {"for", "counted loop", "for ($i = 0; $i < 10; $i++) {\n    \n}"},
    {"foreach", "loop over an array", "foreach ($items as $key => $value) {\n    \n}"},
    {"while", "conditional loop", "while ($i < 10) {\n    $i++;\n}"},
    {"switch", "multi-way branch", "switch ($value) {\n    case 1:\n        break;\n    default:\n        break;\n}"},
    {"mail", "send an e-mail", "$sent = mail('to@example.com', 'Subject', 'Message', 'From: me@example.com');"},
    {"setcookie", "set a cookie", "setcookie('name', 'value', ['expires' => time() + 3600, 'httponly' => true]);"},
    {"mysqli connect", "open a connection", "$db = new mysqli('localhost', 'user', 'password', 'database');\nif ($db->connect_error) {\n    die('Connect error: ' . $db->connect_error);\n}"},
    {"mysqli query", "prepared query", "$stmt = $db->prepare('SELECT * FROM t WHERE id = ?');\n$stmt->bind_param('i', $id);\n$stmt->execute();\n$result = $stmt->get_result();\nwhile ($row = $result->fetch_assoc()) {\n    \n}"},
    {"mysqli close", "close the connection", "$db->close();"},
    {"header", "redirect", "header('Location: index.php');\nexit;"},
    {"write file", "write a text file", "file_put_contents('file.txt', $text, LOCK_EX);"},
    {"read file", "read a text file", "$text = file_get_contents('file.txt');"},
};

} // namespace

std::vector<TSnippet> TSnippetStore::StarterSet()
{
    std::vector<TSnippet> records;
    int id = 1;
    for (const TStarter &s : kStarters) {
        records.push_back({id, id, QString::fromUtf8(s.Name), WithCrLf(QString::fromUtf8(s.Code)),
                           QString::fromUtf8(s.Description)});
        ++id;
    }
    return records;
}

void TSnippetStore::UseStarterSet()
{
    FRecords = StarterSet();
    // The 14 starters take ids 1 to 14, so both counters go on at 15.
    FNextId = FNextId2 = int(FRecords.size()) + 1;
}

QString TSnippetStore::Open(const QString &FileName)
{
    FFileName = FileName;
    FModified = false;
    QFile file(FileName);
    if (!file.exists()) {
        UseStarterSet();
        return {};
    }
    const auto damaged = [&](const QString &Why) {
        UseStarterSet();
        const QString bad = FileName + QStringLiteral(".bad");
        // QFile::rename does not overwrite, so an older .bad file has to go first. The file is
        // closed before the rename because Windows refuses to rename it while it is open.
        QFile::remove(bad);
        file.close();
        const bool renamed = QFile::rename(FileName, bad);
        return renamed ? QStringLiteral("The snippets file \"%1\" is damaged (%2); it was renamed \"%3\" and the "
                                        "starter snippets are used.")
                             .arg(FileName, Why, bad)
                       : QStringLiteral("The snippets file \"%1\" is damaged (%2) and could not be renamed; the "
                                        "starter snippets are used.")
                             .arg(FileName, Why);
    };
    // A file that exists but cannot be opened is not treated as damaged: it stays where it is and
    // the caller gets the exception.
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot read \"%1\": %2").arg(FileName, file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return damaged(error.errorString());
    const QJsonObject root = document.object();
    // A document whose root is not an object gives an empty one here and fails this test too.
    if (root.value(QStringLiteral("format")).toString() != QLatin1String("snippets2")
        || !root.value(QStringLiteral("records")).isArray())
        return damaged(QStringLiteral("not a snippets file"));
    std::vector<TSnippet> records;
    for (const QJsonValue &value : root.value(QStringLiteral("records")).toArray()) {
        const QJsonObject o = value.toObject();
        TSnippet s{o.value(QStringLiteral("id")).toInt(), o.value(QStringLiteral("id2")).toInt(),
                   o.value(QStringLiteral("Name")).toString(), o.value(QStringLiteral("Code")).toString(),
                   o.value(QStringLiteral("Description")).toString()};
        // toInt gives 0 for a missing or non-numeric id, so that fails here as well. One bad
        // record rejects the whole file, the good ones included.
        if (s.id <= 0 || s.Name.isEmpty() || s.Code.isEmpty())
            return damaged(QStringLiteral("a record lacks its id, name or code"));
        records.push_back(std::move(s));
    }
    // Stable, so records sharing an id keep their file order.
    std::stable_sort(records.begin(), records.end(), [](const TSnippet &a, const TSnippet &b) { return a.id < b.id; });
    // The highest ids in use guard against a counter that is too low: with ids 1, 2 and 5, a
    // stored nextId of 4 gives 6, while 9 stays 9.
    int maxId = 0, maxId2 = 0;
    for (const TSnippet &s : records) {
        maxId = std::max(maxId, s.id);
        maxId2 = std::max(maxId2, s.id2);
    }
    FRecords = std::move(records);
    // Ids of deleted records stay used: the counters never go below what the file says.
    FNextId = std::max(root.value(QStringLiteral("nextId")).toInt(), maxId + 1);
    FNextId2 = std::max(root.value(QStringLiteral("nextId2")).toInt(), maxId2 + 1);
    return {};
}

void TSnippetStore::Close()
{
    // An unchanged table is still written when its file is gone, which is how the starter set
    // first reaches the disk.
    if (FFileName.isEmpty() || (!FModified && QFileInfo::exists(FFileName)))
        return;
    QJsonArray records;
    for (const TSnippet &s : FRecords)
        records.append(QJsonObject{{QStringLiteral("id"), s.id},
                                   {QStringLiteral("id2"), s.id2},
                                   {QStringLiteral("Name"), s.Name},
                                   {QStringLiteral("Code"), s.Code},
                                   {QStringLiteral("Description"), s.Description}});
    const QJsonObject root{{QStringLiteral("format"), QStringLiteral("snippets2")},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("nextId"), FNextId},
                           {QStringLiteral("nextId2"), FNextId2},
                           {QStringLiteral("records"), records}};
    platform::WriteFileAtomically(FFileName, QJsonDocument(root).toJson(QJsonDocument::Indented));
    // Cleared after the write, so a write that throws leaves the table marked as changed.
    FModified = false;
}

// The answer refers into the vector: a later Append or Remove can make it invalid.
const TSnippet &TSnippetStore::Append(const QString &Name, const QString &Description, const QString &Code)
{
    // The braces follow TSnippet's field order, Code before Description, unlike the parameters.
    FRecords.push_back({FNextId++, FNextId2++, Name.left(kMaxNameLength), WithCrLf(Code),
                        Description.left(kMaxNameLength)});
    FModified = true;
    return FRecords.back();
}

void TSnippetStore::Update(int Row, const QString &Name, const QString &Description, const QString &Code)
{
    TSnippet &s = FRecords.at(std::size_t(Row));
    s.Name = Name.left(kMaxNameLength);
    s.Description = Description.left(kMaxNameLength);
    s.Code = WithCrLf(Code);
    FModified = true;
}

// Row must lie within the table, as erase does not check it; DeleteClick leaves early when the
// grid has no current row.
void TSnippetStore::Remove(int Row)
{
    FRecords.erase(FRecords.begin() + Row);
    FModified = true;
}

// With ids 3 and 7 in the two rows, the texts change places and the ids stay 3 and 7.
void TSnippetStore::Swap(int Row, int Other)
{
    TSnippet &a = FRecords.at(std::size_t(Row));
    TSnippet &b = FRecords.at(std::size_t(Other));
    std::swap(a.Name, b.Name);
    std::swap(a.Code, b.Code);
    std::swap(a.Description, b.Description);
    FModified = true;
}
