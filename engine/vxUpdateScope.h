#pragma once
// Holds back the change reports of a list or collection for the life of the scope: BeginUpdate
// on entry, EndUpdate on leaving, also when an exception leaves it, so the count never stays up.

template <class T>
class TUpdateScope {
public:
    explicit TUpdateScope(T &Target) : FTarget(Target) { FTarget.BeginUpdate(); }
    ~TUpdateScope() { FTarget.EndUpdate(); }
    TUpdateScope(const TUpdateScope &) = delete;
    TUpdateScope &operator=(const TUpdateScope &) = delete;

private:
    T &FTarget;
};
