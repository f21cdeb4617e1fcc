// Any bytes given as a macro file: a load either takes them whole or stops with the macro error,
// keeping what it read; what was taken saves, and the saved bytes load whole and save the same.
#include "vxMacroRec.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TvxMacroRecorder recorder;
    try {
        recorder.LoadFromBytes(bytes);
        Check(recorder.LastLoadComplete());
    } catch (const EMacroError &) {
        Check(!recorder.LastLoadComplete());
    }
    const QByteArray saved = recorder.SaveToBytes();
    TvxMacroRecorder reread;
    reread.LoadFromBytes(saved);
    Check(reread.LastLoadComplete());
    Check(reread.Count() == recorder.Count());
    Check(reread.SaveToBytes() == saved);
    return 0;
}
