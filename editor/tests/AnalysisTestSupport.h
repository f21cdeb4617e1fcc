#pragma once
// Test support for dialogs that show a sample: waiting until the sample's analysis is finished.

#include "SyntMemoTestSupport.h"

#include "vxSyntAnalClient.h"

namespace memotest {

// Completes the analysis of Memo's text and waits until its ranges are built; false when Memo has
// no analysis or the ranges did not come in time.
inline bool Analyzed(TCustomSyntaxMemo &Memo)
{
    TClientSyntAnalyzer *client = Memo.GetClientAnalyzer();
    if (!client)
        return false;
    client->CompleteAnalysis();
    if (!WaitFor([client] { return !client->FinishThreadRunning(); }))
        return false;
    QCoreApplication::processEvents();
    return true;
}

} // namespace memotest
