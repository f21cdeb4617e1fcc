#pragma once
// Listings a client has seen, by host, port, user and folder, so that a repeated list of the same
// folder needs no data connection. An entry answers only while it is younger than the age the
// caller allows; changes the client makes to a folder drop that folder's entry.

#include "FtpListing.h"

#include <QDateTime>
#include <QHash>
#include <QString>

namespace platform::ftp {

// Hosts are compared as given: the client puts them in lower case.
struct TFtpCacheKey {
    QString Host;
    int Port = 21;
    QString User;
    QString Folder;
    friend bool operator==(const TFtpCacheKey &, const TFtpCacheKey &) = default;
};

size_t qHash(const TFtpCacheKey &Key, size_t Seed = 0);

class TFtpListingCache {
public:
    void Store(const TFtpCacheKey &Key, const TFtpListing &Listing);
    // The stored listing when it is younger than MaxAgeDays, else null.
    const TFtpListing *Find(const TFtpCacheKey &Key, int MaxAgeDays) const;
    void Drop(const TFtpCacheKey &Key);
    void Clear() { FEntries.clear(); }

private:
    struct TEntry {
        QDateTime Stored;
        TFtpListing Listing;
    };
    QHash<TFtpCacheKey, TEntry> FEntries;
};

} // namespace platform::ftp
