#pragma once
// The snippet table of the profile's "snippets2.dat": records of id, id2, Name, Code and
// Description, kept in id order. The file is UTF-8 JSON, written atomically:
//   {"format":"snippets2","version":1,"nextId":N,"nextId2":M,"records":[{"id":1,"id2":1,
//    "Name":"...","Code":"...","Description":"..."}]}
// Ids are never reused; Code keeps CRLF line ends. While the file is missing the table holds the
// starter set; a file that does not parse is renamed "snippets2.dat.bad" and the starter set used.

#include <QString>

#include <vector>

struct TSnippet {
    int id = 0;
    int id2 = 0;
    QString Name;
    QString Code;
    QString Description;
};

class TSnippetStore {
public:
    static constexpr int kMaxNameLength = 20;
    static constexpr const char *kFileName = "snippets2.dat";

    // Reads FileName. Answers the message to show when the file was damaged (it is then renamed
    // with ".bad" and the starter set is in the table), else an empty string.
    QString Open(const QString &FileName);
    // Writes the table when it changed or the file does not exist; throws EFileError.
    void Close();

    const std::vector<TSnippet> &Records() const { return FRecords; }
    // Appends a record with fresh ids (Code with CRLF line ends); the added record.
    const TSnippet &Append(const QString &Name, const QString &Description, const QString &Code);
    // Edits of one row (Name and Description cut to 20 characters, Code with CRLF line ends).
    void Update(int Row, const QString &Name, const QString &Description, const QString &Code);
    void Remove(int Row);
    // Swaps two rows' snippets, Description included; each place keeps its ids, so the order of
    // the ids stays the order of the table.
    void Swap(int Row, int Other);
    bool Modified() const { return FModified; }
    QString FileName() const { return FFileName; }

    static std::vector<TSnippet> StarterSet();

private:
    void UseStarterSet();

    QString FFileName;
    std::vector<TSnippet> FRecords;
    int FNextId = 1;
    int FNextId2 = 1;
    bool FModified = false;
};
