/*
 * Keeps listings in memory with the time each was stored; Store replaces the entry of an equal
 * key, and the pointer from Find is good only until the cache is next changed.
 */
#include "FtpListingCache.h"

#include "Clock.h"

namespace platform::ftp {

size_t qHash(const TFtpCacheKey &Key, size_t Seed)
{
    return qHashMulti(Seed, Key.Host, Key.Port, Key.User, Key.Folder);
}

void TFtpListingCache::Store(const TFtpCacheKey &Key, const TFtpListing &Listing)
{
    FEntries.insert(Key, TEntry{platform::Now(), Listing});
}

const TFtpListing *TFtpListingCache::Find(const TFtpCacheKey &Key, int MaxAgeDays) const
{
    const auto it = FEntries.constFind(Key);
    if (it == FEntries.constEnd())
        return nullptr;
    const QDateTime now = platform::Now();
    // A time in the future means the clock was set back, so the age is unknown and the entry is
    // refused; an age of 0 refuses too.
    if (it->Stored > now || it->Stored.addDays(MaxAgeDays) <= now)
        return nullptr;
    return &it->Listing;
}

void TFtpListingCache::Drop(const TFtpCacheKey &Key) { FEntries.remove(Key); }

} // namespace platform::ftp
