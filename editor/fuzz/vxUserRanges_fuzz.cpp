// Any bytes given as the user ranges of a state file, read into a control's ranges (limited to
// its text) and into a detached collection: every range read writes its one-line form, that
// form reads back to the same range, and the lookups agree with a walk over the ranges.
#include "vxUserRanges.h"

#include "vxSyntMemoPublished.h"

#include "IniFile.h"

#include <QApplication>
#include <QByteArray>
#include <QTemporaryFile>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

QApplication &App()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App();
    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write("[USER_RANGES]\n");
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.flush();
    const TMemIniFile ini(file.fileName());

    TUserRanges detached(nullptr);
    detached.LoadFromIni(ini);
    for (int i = 0; i < detached.Count(); ++i) {
        TUserRanges again(nullptr);
        TUserRange *copy = again.Add();
        copy->SetAsString(detached.Items(i)->AsString());
        Check(copy->AsString() == detached.Items(i)->AsString());
    }

    static TSyntaxMemo *memo = [] {
        auto *m = new TSyntaxMemo;
        m->SetText(QStringLiteral("first line\nsecond line\n\nfourth"));
        return m;
    }();
    TUserRanges &ranges = *memo->UserRanges();
    ranges.LoadFromIni(ini);
    const int length = memo->GetTextLength();
    for (int i = 0; i < ranges.Count(); ++i) {
        const TUserRange *range = ranges.Items(i);
        Check(range->StartPos() >= 0 && range->StartPos() < range->EndPos() && range->EndPos() <= length);
    }
    for (int pos = 0; pos <= length; ++pos) {
        const TUserRange *found = ranges.RangeAtPos(pos);
        const TUserRange *walked = nullptr;
        for (int i = 0; i < ranges.Count(); ++i) {
            const TUserRange *r = ranges.Items(i);
            if (r->StartPos() <= pos && pos < r->EndPos() && (!walked || r->StartPos() > walked->StartPos()))
                walked = r;
        }
        Check(found == walked);
    }
    ranges.Clear();
    return 0;
}
