#pragma once
// The PHP functions the completion popup starts with: a resource of this library, generated
// with the data files from the real PHP (scripts/gen-php-functions.php). One line per entry,
// the item (the function's name), a tab and the row shown (popup markup: the function image, the
// name in the "PHP function" style, the signature in the "Bold" style); the last entry is empty.

#include <QStringList>

struct TPhpCompletionList {
    QStringList Items;
    QStringList DisplayItems;
};

// Parsed from the resource on first use and kept: every editor frame starts from it.
const TPhpCompletionList &PhpCompletionList();
