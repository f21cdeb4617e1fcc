#pragma once
// The small records the editor keeps in its item files (FTP sites, projects, code templates,
// to-do items, MySQL connections) and the one owning list type that holds each kind in memory.
//
// Indexes run from 0. The list owns its records: Delete and Clear free them, and so does the
// list's own end. Names and addresses are looked up ignoring case, the way the user's locale
// compares text.

#include <QDate>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// An FTP site (ftp.ini).
class TFTPSiteInfo {
public:
    QString Address;  // host name or address
    QString Name;     // shown in the site boxes
    QString UserName;
    QString Password; // plain in memory; enciphered in the file
    QString RootDir;  // remote folder opened first
    QString Port;     // decimal text; "21" for a new site
    bool Passive = true;
    bool TransferAscii = false; // false: binary transfers
    // The stored password could not be read (damaged text); Password is empty then, and the
    // site dialog can say so.
    bool PasswordUnreadable = false;
};

// A project (projects.ini).
class TFTPSiteInfo2 {
public:
    QString Address; // local project folder
    QString Name;
    QString RemoteFolder;
    QString RemoteUrl;
    int Server = -1; // index of the project's site in the site list; -1 none
};

// A code template (codetemplates.ini).
class TFTPSiteInfo3 {
public:
    QString Address; // description
    QString Name;    // the word that calls the template
    QStringList Code;
};

// A to-do item (todo.ini).
class TFTPSiteInfo5 {
public:
    QString File;
    QString Name;
    QString Project;
    QString Priority;
    QString Status;
    QString Notes;
    int Complete = 0; // percent
    QDate Start;
    QDate End;
};

// A MySQL connection (mysql.ini).
class TFTPSiteInfo7 {
public:
    QString Address; // server host
    QString Name;
    QString UserName;
    QString Password; // plain in memory; enciphered in the file
    QString Database;
    int Port = 3306;
    bool PasswordUnreadable = false; // as for sites
};

Q_DECLARE_METATYPE(TFTPSiteInfo *)
Q_DECLARE_METATYPE(TFTPSiteInfo2 *)
Q_DECLARE_METATYPE(TFTPSiteInfo7 *)

namespace sitelist {
// Equal ignoring case, as the user's locale compares text.
bool SameText(const QString &A, const QString &B);
} // namespace sitelist

template <class T>
class TFTPSiteList {
public:
    TFTPSiteList() = default;
    TFTPSiteList(const TFTPSiteList &) = delete;
    TFTPSiteList &operator=(const TFTPSiteList &) = delete;

    // Appends the record; answers its index.
    int Add(std::unique_ptr<T> Record)
    {
        FItems.push_back(std::move(Record));
        return int(FItems.size()) - 1;
    }
    // A new empty record, appended.
    T *AddNew()
    {
        FItems.push_back(std::make_unique<T>());
        return FItems.back().get();
    }
    // Frees the record at Index; an index outside the list does nothing.
    void Delete(int Index)
    {
        if (Index >= 0 && Index < GetCount())
            FItems.erase(FItems.begin() + Index);
    }
    void Clear() { FItems.clear(); }
    int GetCount() const { return int(FItems.size()); }
    // The record at Index, null outside the list.
    T *GetItem(int Index) const { return Index >= 0 && Index < GetCount() ? FItems[size_t(Index)].get() : nullptr; }
    int IndexOf(const T *Record) const
    {
        for (int i = 0; i < GetCount(); ++i)
            if (FItems[size_t(i)].get() == Record)
                return i;
        return -1;
    }
    // The first record whose Name is Text ignoring case, or -1.
    int FindByName(const QString &Text) const
    {
        for (int i = 0; i < GetCount(); ++i)
            if (sitelist::SameText(FItems[size_t(i)]->Name, Text))
                return i;
        return -1;
    }
    // The first record whose Address is Text ignoring case, or -1.
    int FindByAddress(const QString &Text) const
    {
        for (int i = 0; i < GetCount(); ++i)
            if (sitelist::SameText(FItems[size_t(i)]->Address, Text))
                return i;
        return -1;
    }

private:
    std::vector<std::unique_ptr<T>> FItems;
};
