#pragma once
// The one policy of the setters of rules and styles: a value equal to the stored one changes
// nothing and reports nothing; any other is stored and reported through Changed.

#include <utility>

template <class T, class TChanged>
bool StoreChanged(T &Field, const T &Value, TChanged &&Changed)
{
    if (Field == Value)
        return false;
    Field = Value;
    std::forward<TChanged>(Changed)();
    return true;
}
