#include "EditorFrame.h"

#include "BigFileLoader.h"
#include "EditorSettings.h"
#include "FrameDrops.h"
#include "FrameGutterMarks.h"
#include "FrameLinks.h"
#include "RunOptionsModel.h"

#include "vxExtHighlight.h"
#include "vxSyntMemo.h"
#include "vxSyntTextSource.h"

#include "Exception.h"
#include "Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The path with symbolic links resolved where the file exists, else made absolute and clean.
QString CanonicalPath(const QString &FileName)
{
    const QFileInfo info(FileName);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Whether the file's permission bits give us no write access: the owner's, the group's or the
// others' bit, whichever class we are in. The bits decide, also for the superuser, who could write
// the file anyway: a file marked read-only is asked for before it is overwritten.
bool IsReadOnlyForUs(const QString &FileName)
{
    struct stat st {};
    if (::stat(QFile::encodeName(FileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (st.st_uid == ::geteuid())
        return !(st.st_mode & S_IWUSR);
    if (st.st_gid == ::getegid())
        return !(st.st_mode & S_IWGRP);
    if (::geteuid() != 0 && ::access(QFile::encodeName(FileName).constData(), W_OK) == 0)
        return false; // a supplementary group may give write access
    return !(st.st_mode & S_IWOTH);
}

// Gives the owner write permission on a file we own; raises EFileError otherwise.
void MakeWritable(const QString &FileName)
{
    struct stat st {};
    const QByteArray path = QFile::encodeName(FileName);
    if (::stat(path.constData(), &st) != 0 || st.st_uid != ::geteuid())
        throw EFileError(QStringLiteral("Cannot save \"%1\": the file is read-only and belongs to another user.")
                             .arg(FileName));
    if (::chmod(path.constData(), st.st_mode | S_IWUSR) != 0)
        throw EFileError(QStringLiteral("Cannot save \"%1\": its write permission cannot be set.").arg(FileName));
}

} // namespace

TEditorFrame::TEditorFrame(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("EditorFrame"));
    TextSource = new TSyntTextSource(this);
    TextSource->setObjectName(QStringLiteral("TextSource"));
    EditorMaster = new TSyntaxMemo(this);
    EditorMaster->setObjectName(QStringLiteral("EditorMaster"));
    EditorMaster->SetTextSource(TextSource);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(EditorMaster);
    setFocusProxy(EditorMaster);
    // The state file the main form writes at exit brings the user back to where they were.
    EditorMaster->SetSaveState(TSaveStateOptions(ssoCaretPos | ssoSelection | ssoScrollPos));

    EditorMaster->SetOnModifiedChanged(
        TMethod(QStringLiteral("EditorMasterModifiedChanged"),
                std::function<TMemoNotifyEvent>([this](TCustomSyntaxMemo *) { emit ModifiedChanged(this); })));
    const auto entered = std::function<TMemoNotifyEvent>([this](TCustomSyntaxMemo *) { emit EditorEntered(this); });
    EditorMaster->SetOnEnter(TMethod(QStringLiteral("EditorMasterEnter"), entered));
    EditorMaster->SetOnClick(TMethod(QStringLiteral("EditorMasterEnter"), entered));
    ApplyEditorSettings(EditorMaster);

    EditorMaster->SetOnInsertChar(TMethod(QStringLiteral("EditorMasterInsertChar"),
                                          std::function<TAfterInsertChar>([this](TCustomSyntaxMemo *, char32_t C, int) {
                                              EditorMasterInsertChar(C);
                                          })));
    EditorMaster->SetOnExecuteCommand(TMethod(
        QStringLiteral("EditorMasterExecuteCommand"),
        std::function<TExecuteCommandEvent>([this](TCustomSyntaxMemo *, int Command, const QVariant &, bool &Handled) {
            EditorMasterExecuteCommand(Command, Handled);
        })));
    // Variables and comments start with these: a double click takes them with the word.
    EditorMaster->SetOnCheckChar(TMethod(QStringLiteral("EditorMasterCheckChar"),
                                         std::function<void(QObject *, char16_t, bool &)>([](QObject *, char16_t C, bool &IsWord) {
                                             if (C == u'$' || C == u'#')
                                                 IsWord = true;
                                         })));
    HyperlinkHighlighter1 = CreateHyperlinkHighlighter(EditorMaster, this);
    InstallFrameDrops(*EditorMaster, [this] {
        if (OnStylesChanged)
            OnStylesChanged();
    });
    SetUpGutterMarks(*EditorMaster, nullptr);
}

void TEditorFrame::SetGutterImages(TImageList *Images)
{
    SetUpGutterMarks(*EditorMaster, Images);
}

namespace {

// The closing character of a typed opening one and the option that switches it.
struct TPair {
    char16_t Open, Close;
    int Option; // index into cbbrackets
};
constexpr TPair kPairs[] = {{u'{', u'}', 0}, {u'(', u')', 1}, {u'[', u']', 2}, {u'\'', u'\'', 3}, {u'"', u'"', 4}};

// The editor's commands for the Tab key and for indenting the selected lines.
constexpr int kTabKeyCommand = 352;
constexpr int kIndentSelectionCommand = 350;

} // namespace

void TEditorFrame::EditorMasterInsertChar(char32_t C)
{
    if (!Options || !Options->cbBrackets)
        return;
    for (const TPair &pair : kPairs)
        if (C == pair.Open && Options->cbbrackets[pair.Option]) {
            EditorMaster->InsertText(QString(QChar(pair.Close)));
            EditorMaster->SetCaretOffset(EditorMaster->GetCaretOffset() - 1);
            return;
        }
}

void TEditorFrame::EditorMasterExecuteCommand(int Command, bool &Handled)
{
    if (Command == kTabKeyCommand && EditorMaster->HasSelection()) {
        EditorMaster->ExecuteCommand(kIndentSelectionCommand);
        Handled = true;
    }
}

TEditorFrame::~TEditorFrame()
{
    delete HyperlinkHighlighter1;
    HyperlinkHighlighter1 = nullptr;
    // The editor goes before its text source.
    delete EditorMaster;
    EditorMaster = nullptr;
}

void TEditorFrame::LoadFromFile(const QString &FileName)
{
    const QString full = QFileInfo(FileName).absoluteFilePath();
    {
        // A file that cannot be read leaves the document as it is.
        QFile probe(full);
        if (QFileInfo(full).isDir() || !probe.open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("Cannot open file \"%1\". %2")
                                 .arg(QDir::toNativeSeparators(full),
                                      QFileInfo(full).isDir() ? QStringLiteral("It is a folder.") : probe.errorString()));
    }
    if (QFileInfo(full).size() > TBigFileLoader::Threshold) {
        // Read and decoded on a worker; the window keeps painting meanwhile.
        // The editor's per-line data is made beside the index: the worker has ended (or the
        // load was dropped) by the time LoadBigFile returns.
        TCustomSyntaxMemo::TPreparedLines prepared;
        std::optional<TSyntMemoStrings::TDecoded> decoded =
            LoadBigFile(full, EditorMaster->GetLines()->Charset(), this, OnLoadProgress,
                        [&prepared](const TSyntMemoStrings::TDecoded &Text) {
                            prepared = TCustomSyntaxMemo::PrepareLines(int(Text.LineStarts.size()));
                        });
        if (!decoded)
            return; // closed during the load: this frame is gone
        // The old document's objects go first: cleared after the new text, they would make the
        // view lay out its index of all the new lines a second time.
        EditorMaster->ResetDocumentObjects();
        EditorMaster->SetPreparedLines(std::move(prepared));
        EditorMaster->GetLines()->LoadDecoded(std::move(*decoded));
        EditorMaster->SetModified(false);
        EditorMaster->SetCaretPos(QPoint(0, 0));
    } else {
        EditorMaster->LoadFromFile(full);
    }
    FFileName = full;
    UpdateCaption();
}

bool TEditorFrame::SaveAndUpload(const QString &FileName)
{
    if (!SaveToFile(FileName))
        return false;
    if (OnUpload)
        OnUpload(this, QFileInfo(FileName).absoluteFilePath());
    return true;
}

bool TEditorFrame::SaveToFile(const QString &FileName)
{
    const QFileInfo info(FileName);
    if (IsReadOnlyForUs(FileName)) {
        if (platform::Prompts().MessageDlg(QStringLiteral("Do you want to overwrite read only file?"), mtWarning,
                                           mbYesNo, QStringLiteral("Warning"))
            != mrYes)
            return false;
        MakeWritable(FileName);
    }
    const bool wasModified = GetModified();
    try {
        EditorMaster->SaveToFile(FileName);
    } catch (...) {
        // Trimming the blanks before the write empties the undo history, which reads as saved:
        // a document that did not reach its file stays modified.
        if (wasModified && !GetModified())
            SetModified(true);
        throw;
    }
    FFileName = info.absoluteFilePath();
    UpdateCaption();
    return true;
}

bool TEditorFrame::GetModified() const
{
    return EditorMaster->GetModified();
}

void TEditorFrame::SetModified(bool Value)
{
    EditorMaster->SetModified(Value);
}

QString TEditorFrame::GetDisplayName() const
{
    return IsUntitled() ? FUntitledName : QFileInfo(FFileName).fileName();
}

void TEditorFrame::UpdateCaption()
{
    if (FOnCaptionChange)
        FOnCaptionChange(this);
}

bool TEditorFrame::IsSameFile(const QString &FileName) const
{
    if (FFileName.isEmpty() || FileName.isEmpty())
        return false;
    return CanonicalPath(FFileName) == CanonicalPath(FileName);
}

TSyntAnalyzer *TEditorFrame::Lexer() const
{
    return TextSource->GetSyntaxAnalyzer();
}

void TEditorFrame::SetLexer(TSyntAnalyzer *Lexer)
{
    TextSource->SetSyntaxAnalyzer(Lexer);
}
