#pragma once
// Keeps the process alive while something the IDE holds exists (a session, an enumerator it was
// handed): taken when the thing is made, given back when it is destroyed.

#include <functional>

namespace listener {

struct ProcessHold {
    std::function<void()> Take;
    std::function<void()> Give;
};

} // namespace listener
