#include "SiteList.h"

#include <QCollator>

namespace sitelist {

bool SameText(const QString &A, const QString &B)
{
    // A collator per call: the user's locale may change while the program runs, and the lists
    // are short.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator.compare(A, B) == 0;
}

} // namespace sitelist
