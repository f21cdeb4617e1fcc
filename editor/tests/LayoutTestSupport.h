#pragma once
// Test support for layout and hit tests: an editor control that measures on the fixed-metrics
// recording canvas (every UTF-16 unit 10 pixels wide, every line 16 high) or on real fonts.

#include "SyntMemoTestSupport.h"

#include "RecordingCanvas.h"
#include "TCanvas.h"
#include "TFont.h"

#include "vxMemoStrings.h"

namespace layouttest {

inline void UseFixedMetrics(TCustomSyntaxMemo &Memo, int CharWidth = 10, int LineHeight = 16)
{
    Memo.SetCanvasFactory([CharWidth, LineHeight] {
        auto canvas = std::make_unique<TRecordingCanvas>();
        canvas->SetCharWidth(CharWidth);
        canvas->SetLineHeight(LineHeight);
        return std::unique_ptr<TCanvas>(std::move(canvas));
    });
}

// Word wrap at the right margin: Columns characters of 10 pixels fit on a sub-line.
inline void WrapAt(TCustomSyntaxMemo &Memo, int Columns)
{
    Memo.SetOptions(Memo.Options() | soBreakOnRightMargin);
    Memo.SetRightMargin(Columns);
    Memo.SetWordWrap(true);
    Memo.MarkLinesDirty(true, 0, -1);
}

} // namespace layouttest
