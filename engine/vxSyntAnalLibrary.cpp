/*
 * Keeps an ordered list of lexers, reads and writes it as component text, picks a lexer by file
 * extension and mirrors the list in a menu. A lexer joins or leaves through SetParentComponent,
 * which calls Attach or Detach, and its destructor detaches it as well. Loading frees the old
 * lexers first, reads the text, then calls Changed to rebuild the menu and raise OnChange. Menu
 * items carry list indexes as tags, so removing or moving a lexer is followed by a rebuild. The
 * library frees its lexers itself, because their QObject owner may be another object.
 */
#include "vxSyntAnalLibrary.h"

#include "vxSyntAnalDialogHooks.h"

#include "AtomicFile.h"
#include "ClassRegistry.h"
#include "ComponentReader.h"
#include "ComponentWriter.h"
#include "Prompts.h"

#include <QFileInfo>

namespace {

// The reader finds library lexers by class name.
const bool GLibLexerRegistered = [] {
    platform::RegisterClass<TLibSyntAnalyzer>();
    return true;
}();

// A lexer created for a library belongs to the library's own owner, or to the library when that
// has none; other owners, null included, pass through unchanged.
QObject *LexerOwnerFor(QObject *AOwner)
{
    if (auto *library = qobject_cast<TSyntaxManager *>(AOwner))
        return library->Owner() ? library->Owner() : library;
    return AOwner;
}

// Base followed by the first number from 1 up that no component of Owner has.
QString UniqueName(const QObject *Owner, const QString &Base)
{
    // With SyntAnal1 and SyntAnal3 taken the result is SyntAnal2, so gaps are filled. Without an
    // owner the first candidate is returned at once.
    for (int n = 1;; ++n) {
        const QString candidate = Base + QString::number(n);
        if (!Owner || !platform::FindComponent(Owner, candidate))
            return candidate;
    }
}

} // namespace

// ---- Stream functions ---------------------------------------------------------------------------

void SaveComponentToStream(const TComponent *Component, QIODevice &Stream)
{
    // The whole text is built before writing, and a short count is treated like a failed write.
    const QByteArray text = platform::WriteComponentText(Component);
    if (Stream.write(text) != text.size())
        throw Exception(QStringLiteral("Stream write error"));
}

void SaveComponentToFile(const TComponent *Component, const QString &FileName)
{
    platform::WriteFileAtomically(FileName, platform::WriteComponentText(Component));
}

namespace {

// Reads the text form into Component; the caller's error event answers Yes (skip) or No (stop).
void LoadComponentFromText(TComponent *Component, const QByteArray &Text, const TReadErrorEvent &OnError)
{
    platform::TReadOptions options;
    if (OnError)
        options.OnError = [&OnError](const QString &Message) {
            // Starts as false, so a handler that leaves it alone stops the read.
            bool handled = false;
            OnError(Message, handled);
            return handled ? platform::TReadErrorAnswer::Yes : platform::TReadErrorAnswer::No;
        };
    platform::ReadComponentText(Component, Text, options);
}

} // namespace

void LoadComponentFromStream(TComponent *Component, QIODevice &Stream, const TReadErrorEvent &OnError)
{
    LoadComponentFromText(Component, platform::ReadRemaining(Stream), OnError);
}

void LoadComponentFromFile(TComponent *Component, const QString &FileName, const TReadErrorEvent &OnError)
{
    LoadComponentFromText(Component, platform::ReadWholeFile(FileName), OnError);
}

// ---- Library lexer ------------------------------------------------------------------------------

TLibSyntAnalyzer::TLibSyntAnalyzer(QObject *AOwner) : TSyntAnalyzer(LexerOwnerFor(AOwner)) {}

TLibSyntAnalyzer::~TLibSyntAnalyzer()
{
    // FreeLexers clears FLibrary before deleting, so this runs only for lexers destroyed from
    // elsewhere, for example by their owner.
    if (FLibrary)
        FLibrary->Detach(this);
}

TComponent *TLibSyntAnalyzer::GetParentComponent() const
{
    return FLibrary;
}

void TLibSyntAnalyzer::SetParentComponent(TComponent *Value)
{
    // A one-lexer file read into a library lexer must not take it out of its library.
    if (!Value && Loading())
        return;
    // A parent that is not a TSyntaxManager casts to null, so the lexer then leaves its library
    // and belongs to none.
    auto *library = qobject_cast<TSyntaxManager *>(Value);
    if (library == FLibrary)
        return;
    if (FLibrary)
        FLibrary->Detach(this);
    FLibrary = library;
    if (FLibrary)
        FLibrary->Attach(this);
}

void TLibSyntAnalyzer::LoadFromStream(QIODevice &Stream)
{
    LoadReporting(Stream.readAll());
}

void TLibSyntAnalyzer::LoadFromFile(const QString &FileName)
{
    LoadReporting(platform::ReadWholeFile(FileName));
}

void TLibSyntAnalyzer::LoadReporting(QByteArrayView Text)
{
    // Only Exception and its descendants end here as a message; other types still reach the
    // caller. LexerName() is evaluated after the failure, so it shows a name the text had already
    // set by then.
    try {
        LoadFromText(Text);
    } catch (const Exception &e) {
        platform::Prompts().MessageDlg(QStringLiteral("Error occurs during loading lexer \"%1\". Error:\n%2").arg(LexerName(), e.Message()),
                                       mtError, mbOK, QStringLiteral("Lexer loading error"));
    }
}

// ---- Library ------------------------------------------------------------------------------------

TSyntaxManager::TSyntaxManager(QObject *AOwner) : TLoadableComponent(AOwner) {}

TSyntaxManager::~TSyntaxManager()
{
    // Makes Detach return before it touches FCurrentLexer or the menu during teardown.
    FDestroying = true;
    // Items of a menu that outlives the library would call back into it.
    if (FLexersMenu)
        FLexersMenu->RemoveItemsOf(this);
    // Lexers owned by the library's owner would otherwise outlive it and keep a dangling FLibrary.
    FreeLexers();
}

int TSyntaxManager::IndexOf(const TSyntAnalyzer *Lexer) const
{
    for (int i = 0; i < AnalyzerCount(); ++i)
        if (FLexers.at(i) == Lexer)
            return i;
    return -1;
}

void TSyntaxManager::Attach(TLibSyntAnalyzer *Lexer)
{
    if (!FLexers.contains(Lexer))
        FLexers.append(Lexer);
}

void TSyntaxManager::Detach(TLibSyntAnalyzer *Lexer)
{
    // Nothing is removed when the lexer is not listed, and then the current lexer and the menu
    // stay as they are.
    if (FLexers.removeAll(Lexer) == 0 || FDestroying)
        return;
    if (FCurrentLexer == Lexer)
        FCurrentLexer = nullptr;
    // The menu's tags are indexes: they would point at the wrong lexers now.
    RebuildMenu();
}

TLibSyntAnalyzer *TSyntaxManager::AddAnalyzer()
{
    auto *lexer = new TLibSyntAnalyzer(this);
    // The name must be unique among the owner's components, which can include more than this
    // library's lexers.
    lexer->SetName(UniqueName(lexer->Owner(), QStringLiteral("SyntAnal")));
    lexer->SetParentComponent(this);
    FModified = true;
    return lexer;
}

// The first non-internal lexer in list order wins, so MoveAnalyzer can change the result.
// "a.tar.GZ" looks for "GZ" and matches the word "gz"; "makefile" and "name." give null, while
// ".profile" looks for "profile".
TSyntAnalyzer *TSyntaxManager::FindAnalyzer(const QString &FileName) const
{
    const QString name = QFileInfo(FileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return nullptr;
    const QString extension = name.mid(dot + 1);
    if (extension.isEmpty())
        return nullptr;
    for (TLibSyntAnalyzer *lexer : FLexers) {
        if (lexer->Internal())
            continue;
        const QStringList words = lexer->Extentions().split(u' ', Qt::SkipEmptyParts);
        for (const QString &word : words)
            if (word.compare(extension, Qt::CaseInsensitive) == 0)
                return lexer;
    }
    return nullptr;
}

void TSyntaxManager::FreeLexers()
{
    // The list is emptied before any lexer is deleted, and each loses its FLibrary, so no
    // destructor calls Detach or rebuilds the menu. Menu tags are stale afterwards until the
    // caller runs Changed.
    const QList<TLibSyntAnalyzer *> lexers = FLexers;
    FLexers.clear();
    FCurrentLexer = nullptr;
    for (TLibSyntAnalyzer *lexer : lexers) {
        lexer->FLibrary = nullptr;
        delete lexer;
    }
}

void TSyntaxManager::Clear()
{
    FreeLexers();
    FModified = true;
    Changed();
}

void TSyntaxManager::MoveAnalyzer(int CurIndex, int NewIndex)
{
    // The message names the first bad argument: with three lexers, (1, 5) reports 5 and (7, 5)
    // reports 7.
    if (CurIndex < 0 || CurIndex >= AnalyzerCount() || NewIndex < 0 || NewIndex >= AnalyzerCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(CurIndex < 0 || CurIndex >= AnalyzerCount() ? CurIndex : NewIndex));
    if (CurIndex == NewIndex)
        return;
    // Moving 0 to 2 turns A B C into B C A. FCurrentLexer is a pointer, so it still names the same
    // lexer.
    FLexers.move(CurIndex, NewIndex);
    FModified = true;
    // Menu tags are indexes.
    RebuildMenu();
}

// Null means no lexer, and a lexer outside this library is ignored. OnLexerChanged is not raised
// here, only by a menu click.
void TSyntaxManager::SetCurrentLexer(TSyntAnalyzer *Lexer)
{
    if (Lexer == FCurrentLexer || (Lexer && IndexOf(Lexer) < 0))
        return;
    FCurrentLexer = Lexer;
    UpdateChecks();
}

void TSyntaxManager::LoadFromFile(const QString &FileName)
{
    // Cleared before the read, so a file that cannot be read also counts as an incomplete load.
    FLastLoadComplete = false;
    // Read first: a file that is not there leaves the library as it is.
    LoadText(platform::ReadWholeFile(FileName));
}

void TSyntaxManager::LoadFromStream(QIODevice &Stream)
{
    FLastLoadComplete = false;
    LoadText(Stream.readAll());
}

void TSyntaxManager::LoadText(QByteArrayView Text)
{
    FreeLexers();
    FSkippedErrors = 0;
    try {
        LoadFromText(Text);
    } catch (...) {
        // The lexers read whole so far stay.
        FModified = false;
        Changed();
        throw;
    }
    FModified = false;
    // A load that ran to its end but skipped errors is still incomplete; after an exception the
    // flag keeps the false set by the caller.
    FLastLoadComplete = FSkippedErrors == 0;
    Changed();
}

void TSyntaxManager::SaveToFile(const QString &FileName)
{
    TLoadableComponent::SaveToFile(FileName);
    // Reached only when the save did not throw, so a failed save leaves the library marked as
    // modified.
    FModified = false;
}

void TSyntaxManager::SaveToStream(QIODevice &Stream)
{
    TLoadableComponent::SaveToStream(Stream);
    FModified = false;
}

void TSyntaxManager::HandleReadError(const QString &Message, bool &Handled)
{
    // The inherited handler decides first; only errors it lets pass are counted, and LoadText
    // reads that count.
    TLoadableComponent::HandleReadError(Message, Handled);
    if (Handled)
        ++FSkippedErrors;
}

QString TSyntaxManager::ReadErrorText(const QString &Message) const
{
    // Attach appends, so the last lexer is the one that joined most recently; before the first
    // joins, the message stays unprefixed.
    if (FLexers.isEmpty())
        return Message;
    return QStringLiteral("Error in lexer: %1. %2").arg(FLexers.last()->Name(), Message);
}

void TSyntaxManager::Changed()
{
    RebuildMenu();
    if (OnChange)
        OnChange(this);
}

void TSyntaxManager::GetChildren(const std::function<void(TComponent *Child)> &Proc, QObject *Root) const
{
    Q_UNUSED(Root);
    // Children are listed by membership, not by QObject ownership. The copy lets Proc change the
    // list while the loop runs.
    const QList<TLibSyntAnalyzer *> lexers = FLexers;
    for (TLibSyntAnalyzer *lexer : lexers)
        Proc(lexer);
}

void TSyntaxManager::Notification(QObject *AComponent, TOperation Operation)
{
    TLoadableComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FLexersMenu)
        FLexersMenu = nullptr;
}

// ---- Lexer menu ---------------------------------------------------------------------------------

void TSyntaxManager::SetLexersMenu(TLexerMenuModel *Menu)
{
    if (Menu == FLexersMenu)
        return;
    if (FLexersMenu) {
        // The old menu must give up its items while the pointer still names it, since their click
        // handlers capture this library.
        FLexersMenu->RemoveItemsOf(this);
        RemoveFreeNotification(FLexersMenu);
    }
    FLexersMenu = Menu;
    if (FLexersMenu)
        FreeNotification(FLexersMenu);
    RebuildMenu();
}

void TSyntaxManager::SetMenuPlainText(const QString &Value)
{
    if (Value == FMenuPlainText)
        return;
    FMenuPlainText = Value;
    RebuildMenu();
}

void TSyntaxManager::RebuildMenu()
{
    if (!FLexersMenu)
        return;
    const QSignalBlocker quiet(FLexersMenu); // one Changed at the end, not one per item
    FLexersMenu->RemoveItemsOf(this);
    // A separator is only noted as due and added before the next item, so none is left trailing.
    // With foreign items, a plain text entry and three lexers of which the second is internal, the
    // added tags are -2, -1, -2, 0, 2.
    bool separatorDue = FLexersMenu->Count() > 0;
    auto add = [&](const QString &Caption, int Tag) {
        if (separatorDue) {
            FLexersMenu->Add({QStringLiteral("-"), -2, false, this, nullptr});
            separatorDue = false;
        }
        FLexersMenu->Add({Caption, Tag, false, this, [this](int T) { LexerMenuClick(T); }});
    };
    if (!FMenuPlainText.isEmpty()) {
        add(FMenuPlainText, -1);
        separatorDue = true;
    }
    for (int i = 0; i < AnalyzerCount(); ++i)
        if (!FLexers.at(i)->Internal())
            add(FLexers.at(i)->LexerName(), i);
    UpdateChecks();
    emit FLexersMenu->Changed();
}

void TSyntaxManager::UpdateChecks()
{
    if (!FLexersMenu)
        return;
    // With no current lexer this is -1, the tag of the plain text entry, so that entry gets the
    // check mark. Separators have -2 and never match.
    const int current = FCurrentLexer ? IndexOf(FCurrentLexer) : -1;
    for (int i = 0; i < FLexersMenu->Count(); ++i) {
        const TLexerMenuItem &item = FLexersMenu->Item(i);
        // Items of other makers may carry the same tag numbers, so they are left alone.
        if (item.Maker == this)
            FLexersMenu->SetChecked(i, item.Tag == current);
    }
}

// Tags outside the list, such as a separator's -2, return without raising the event. Choosing the
// lexer that is already current still raises OnLexerChanged.
void TSyntaxManager::LexerMenuClick(int Tag)
{
    if (Tag == -1)
        SetCurrentLexer(nullptr);
    else if (Tag >= 0 && Tag < AnalyzerCount())
        SetCurrentLexer(FLexers.at(Tag));
    else
        return;
    if (OnLexerChanged)
        OnLexerChanged(this);
}

// ---- Dialog -------------------------------------------------------------------------------------

bool TSyntaxManager::Customize()
{
    // A copy: the dialog may install another hook while it runs.
    const auto dialog = LexerDialogHooks().CustomizeLibrary;
    if (!dialog)
        return false;
    dialog(*this);
    // Runs whatever the user did in the dialog; the result true says only that a dialog was
    // installed and ran.
    Changed();
    return true;
}
