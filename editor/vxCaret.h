#pragma once
// The caret shapes of the editor control (insert, overwrite, read-only). A published sub-object
// of the control; its shapes arrive with the caret drawing.

#include "Components.h"

#include <functional>

class TvxCaret : public TPersistent {
    Q_OBJECT
public:
    explicit TvxCaret(QObject *Owner = nullptr) : TPersistent(Owner) {}
    void Assign(const TPersistent *Source) override
    {
        if (!qobject_cast<const TvxCaret *>(Source))
            TPersistent::Assign(Source);
    }
    // The holder re-creates its caret.
    std::function<void()> OnChange;
};
