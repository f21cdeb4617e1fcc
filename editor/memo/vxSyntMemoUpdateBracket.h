#pragma once
// An update bracket that closes however the steps inside it end (also on an exception), so the
// undo group and the update counter never stay open.

#include "vxSyntMemoControl.h"

#include <memory>

class TMemoUpdateBracket {
public:
    explicit TMemoUpdateBracket(TCustomSyntaxMemo *Memo) : FMemo(Memo), FAlive(Memo->AliveToken()) { Memo->BeginUpdate(); }
    ~TMemoUpdateBracket()
    {
        if (!FAlive.expired())
            TCustomSyntaxMemo::Guarded("closing an update", [this] { FMemo->EndUpdate(); });
    }
    TMemoUpdateBracket(const TMemoUpdateBracket &) = delete;
    TMemoUpdateBracket &operator=(const TMemoUpdateBracket &) = delete;

private:
    TCustomSyntaxMemo *FMemo;
    std::weak_ptr<bool> FAlive;
};
