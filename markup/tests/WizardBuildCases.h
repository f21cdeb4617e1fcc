#pragma once
// What the wizard tests share without any window: literal texts as QStrings, and a table of
// builders with the text each must put before and after the selection.
#include "WizardAttributes.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace wizardtest {

inline QString S(const char *Text)
{
    return QString::fromUtf8(Text);
}

struct TBuildCase {
    const char *Name;
    std::function<TInsertion()> Build;
    const char *Before;
    const char *After;
};

inline void ExpectBuilds(const std::vector<TBuildCase> &Cases)
{
    for (const TBuildCase &row : Cases) {
        SCOPED_TRACE(row.Name);
        const TInsertion built = row.Build();
        EXPECT_EQ(built.Before, S(row.Before));
        EXPECT_EQ(built.After, S(row.After));
    }
}

} // namespace wizardtest
