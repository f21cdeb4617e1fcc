#pragma once
// Walking a list of pointers to records scattered in memory costs a cache miss per record, one
// after the other. Asking for the record a few places ahead while the current one is looked at
// lets the misses overlap: several times faster over the hundreds of thousands of block ranges
// a restart after an edit walks.

#include <cstddef>
#include <vector>

// How many places ahead: enough to cover a miss with the few instructions a step takes.
constexpr std::size_t PrefetchDistance = 16;

inline void Prefetch(const void *Address)
{
    __builtin_prefetch(Address);
}

template <class T>
inline void PrefetchAhead(const std::vector<T *> &List, std::size_t Index)
{
    if (Index + PrefetchDistance < List.size())
        Prefetch(List[Index + PrefetchDistance]);
}
