// Reads arbitrary bytes as a lexer library file. The first byte picks how read errors are
// answered (skip each, skip all, stop); the rest is the file. Whatever was read must save, and the
// saved text must read back without errors and save to the same text again.

#include "vxSyntAnalLibrary.h"

#include "Prompts.h"

#include <QBuffer>

#include <cstdio>
#include <cstdlib>

namespace {

// Answers every question with one button, without recording anything.
class TFixedPrompts : public IPrompts {
public:
    TModalResult Answer = mrYes;
    int Asked = 0;

    TModalResult MessageDlg(const QString &, TMsgDlgType, TMsgDlgButtons buttons, const QString &) override
    {
        ++Asked;
        return buttons.testFlag(mbAll) ? Answer : mrOk;
    }
    bool OpenFileDialog(TFileDialogRequest &) override { return false; }
    bool SaveFileDialog(TFileDialogRequest &) override { return false; }
    bool SelectFolder(const QString &, QString &) override { return false; }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
    TModalResult ShowModal(QObject *) override { return mrCancel; }
};

QByteArray Save(TSyntaxManager &Library)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    Library.SaveToStream(out);
    return out.data();
}

void Load(TSyntaxManager &Library, const QByteArray &Text)
{
    QBuffer in;
    in.setData(Text);
    in.open(QIODevice::ReadOnly);
    Library.LoadFromStream(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size == 0)
        return 0;
    static TFixedPrompts prompts;
    static platform::TPromptsGuard guard(prompts);
    static const TModalResult answers[] = {mrYes, mrAll, mrNo};
    prompts.Answer = answers[Data[0] % 3];
    const QByteArray text(reinterpret_cast<const char *>(Data + 1), qsizetype(Size - 1));

    TComponent form;
    form.SetName(QStringLiteral("Form1"));
    auto *library = new TSyntaxManager(&form);
    library->SetName(QStringLiteral("SyntaxManager1"));
    TLexerMenuModel menu;
    library->SetLexersMenu(&menu);
    try {
        Load(*library, text);
    } catch (const Exception &) {
        // Syntax errors and stopped loads are expected; what was read stays and must save.
    }
    for (int i = 0; i < library->AnalyzerCount(); ++i) {
        library->Analyzers(i)->CanDeferBlocks();
        library->Analyzers(i)->ResetClients();
    }
    library->FindAnalyzer(QStringLiteral("x.php"));
    const QByteArray saved = Save(*library);

    TComponent form2;
    form2.SetName(QStringLiteral("Form1"));
    auto *again = new TSyntaxManager(&form2);
    again->SetName(QStringLiteral("SyntaxManager1"));
    prompts.Asked = 0;
    try {
        Load(*again, saved);
    } catch (const Exception &e) {
        std::fprintf(stderr, "saved library does not read back: %s\n%s\n", qPrintable(e.Message()), saved.constData());
        std::abort();
    }
    if (prompts.Asked != 0) {
        std::fprintf(stderr, "saved library reads back with errors\n%s\n", saved.constData());
        std::abort();
    }
    const QByteArray resaved = Save(*again);
    if (resaved != saved) {
        std::fprintf(stderr, "saved library changes on a second round\n--- first\n%s\n--- second\n%s\n", saved.constData(),
                     resaved.constData());
        std::abort();
    }
    return 0;
}
