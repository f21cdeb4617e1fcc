#pragma once
// Walking a list of pointers to records scattered in memory costs a cache miss per record, one
// after the other. Asking for the record a few places ahead while the current one is looked at
// lets the misses overlap: several times faster over the hundreds of thousands of block ranges
// a restart after an edit walks.

#include <cstddef>
#include <vector>

template <class T>
inline void PrefetchAhead(const std::vector<T *> &List, std::size_t Index)
{
    constexpr std::size_t Distance = 16;
    if (Index + Distance < List.size())
        __builtin_prefetch(List[Index + Distance]);
}
