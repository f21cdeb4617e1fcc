// Any markup, measured and drawn: the renderer never raises, never reads outside a line and keeps
// its sizes sane.
#include "ImageList.h"
#include "RecordingCanvas.h"
#include "vxComplRend.h"
#include "vxSyntAnalStyles.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok)
{
    // Calling abort ends the process in release builds too, so the fuzzer records the input as a
    // crash, whereas an assert would vanish under NDEBUG.
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Latin-1 turns each byte into one character, so no input is rejected and zero bytes stay in
    // the text.
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    TRecordingCanvas canvas;
    TImageList images(16, 16);
    QImage square(16, 16, QImage::Format_ARGB32);
    square.fill(Qt::red);
    images.Add(square, clNone);
    TStylesCollection styles;
    styles.Add()->SetFormatType(TSyntaxFormat::ftFontAttr);

    TComplexRender render;
    render.SetCanvas(&canvas);
    render.SetImages(&images);
    render.SetStyles(&styles);
    render.OnGetElement = [](int, int element, QString &piece, int &style, int &image) {
        piece = QString::number(element);
        // With one style and one image added, the indexes also fall outside both lists: element 5
        // gives style 1 and image -1.
        style = element % 3 - 1;
        image = element % 4 - 2;
    };
    render.SetLines(text.split(u'\n'));
    render.Prepare();
    Check(render.GetWidth() >= 0);
    Check(render.GetHeight() >= 0);
    for (int i = 0; i < render.GetCount(); ++i) {
        Check(render.GetLineHeight(i) > 0);
        render.DrawLine(i, QRect(0, 0, 400, 20), i % 2 == 0);
        render.GetCustomElemCount(i);
    }
    // No Prepare call comes between this switch and the second pass, so DrawLine has to cope with
    // the changed setting.
    render.SetWithColumns(false);
    for (int i = 0; i < render.GetCount(); ++i)
        render.DrawLine(i, QRect(0, 0, 400, 20), false);
    return 0;
}
