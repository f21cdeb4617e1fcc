/*
 * Joins one text, its analysis and the attached views. Every change reported by FLines arrives in
 * TextChanged, which tells the analysis and then the views; analysis events go out through
 * ForEachSyntClient. The string list edits FLines directly or, during an update, a copy that is
 * written back as a whole. Freed views and lexers are dropped in Notification, which relies on the
 * FreeNotification calls made when they were attached.
 */
#include "vxSyntTextSource.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"

namespace {

// Lines as a text: each followed by a line break, as the text storage keeps added lines. Set as
// one new text, so that the analysis and the views hear one whole-text change (-1) and not an
// insertion into a text that silently went away.
QString TextOfLines(const QStringList &Lines)
{
    // The lines "a" and "b" give "a\r\nb\r\n". A single empty line gives "\r\n" and so stays
    // distinct from an empty list, which gives an empty text.
    return Lines.isEmpty() ? QString() : Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

// ---- TSyntTextSourceLines ------------------------------------------------------------------------

TSyntTextSourceLines::TSyntTextSourceLines(TSyntMemoStrings *Lines, QObject *Parent) : TStrings(Parent), FLines(Lines) {}

void TSyntTextSourceLines::CheckIndex(int Index, int Count) const
{
    if (Index < 0 || Index >= Count)
        IndexError(Index);
}

int TSyntTextSourceLines::Count() const
{
    // During an update the copy is what counts, so the index checks fit the lines being edited and
    // not the text, which is still unchanged.
    return FPending ? int(FPending->size()) : FLines->GetCount();
}

QString TSyntTextSourceLines::Get(int Index) const
{
    CheckIndex(Index, Count());
    return FPending ? FPending->at(Index) : FLines->Get(Index);
}

void TSyntTextSourceLines::Put(int Index, const QString &S)
{
    CheckIndex(Index, Count());
    if (!FPending) {
        FLines->Put(Index, S);
        return;
    }
    (*FPending)[Index] = S;
    FPendingChanged = true;
}

void TSyntTextSourceLines::Insert(int Index, const QString &S)
{
    // One more than Count, because inserting at Count appends.
    CheckIndex(Index, Count() + 1);
    if (!FPending) {
        FLines->Insert(Index, S);
        return;
    }
    FPending->insert(Index, S);
    FPendingChanged = true;
}

void TSyntTextSourceLines::Delete(int Index)
{
    CheckIndex(Index, Count());
    if (!FPending) {
        FLines->Delete(Index);
        return;
    }
    FPending->removeAt(Index);
    FPendingChanged = true;
}

void TSyntTextSourceLines::Clear()
{
    if (!FPending) {
        FLines->Clear();
        return;
    }
    FPending->clear();
    FPendingChanged = true;
}

void TSyntTextSourceLines::SetUpdateState(bool Updating)
{
    if (Updating) {
        // From here until the update ends, edits touch only this copy and the views hear nothing.
        FPending = FLines->GetStrings();
        FPendingChanged = false;
        return;
    }
    // The copy is put away before the text is set: SetTextStr leads to the views, and one that
    // reads this list then must get the new text from FLines. Moving from an optional does not
    // empty it, hence the reset.
    std::optional<QStringList> lines = std::move(FPending);
    FPending.reset();
    // An update without edits leaves the text alone and causes no change event.
    if (FPendingChanged && lines)
        FLines->SetTextStr(TextOfLines(*lines));
    FPendingChanged = false;
}

// ---- TSyntTextSource ------------------------------------------------------------------------------

TSyntTextSource::TSyntTextSource(QObject *AOwner)
    : TComponent(AOwner), FLines(std::make_unique<TSyntMemoStrings>()), FLinesStrings(new TSyntTextSourceLines(FLines.get(), this))
{
    FLines->OnChange = [this](TSyntMemoStrings *Sender, int Pos, int Count, int LineChange) {
        TextChanged(Sender, Pos, Count, LineChange);
    };
}

TSyntTextSource::~TSyntTextSource()
{
    // Set first, so that a lexer removal reported from now on sends no TextChanged from a source
    // being destroyed.
    FDestroying = true;
    FreeAnalyzer();
    // The handler captured this, so it is cut before the members go.
    FLines->OnChange = nullptr;
}

// ---- The text ---------------------------------------------------------------------------------

void TSyntTextSource::SetLines(const TSyntMemoStrings &Value)
{
    if (&Value != FLines.get())
        FLines->SetTextStr(Value.GetTextStr());
}

void TSyntTextSource::SetLines(const QStringList &Value)
{
    FLines->SetTextStr(TextOfLines(Value));
}

void TSyntTextSource::SetLinesStrings(TStrings *Value)
{
    // Null is ignored, and so is the source's own list, which would be assigned to itself.
    if (Value && Value != FLinesStrings)
        FLinesStrings->Assign(Value);
}

QPoint TSyntTextSource::PosToCaret(int Pos) const
{
    return FLines->PosToCaret(Pos);
}

int TSyntTextSource::CaretToPos(QPoint Caret) const
{
    return FLines->CaretToPos(Caret);
}

int TSyntTextSource::GetLineLength(int Line) const
{
    return FLines->GetLineLength(Line);
}

// ---- The lexer and its analysis ---------------------------------------------------------------

TSyntAnalyzer *TSyntTextSource::GetSyntaxAnalyzer() const
{
    // Asks the analysis and not FLexer, which can still hold the address of a lexer that is being
    // destroyed.
    return FClientAnalyzer ? FClientAnalyzer->Owner() : nullptr;
}

void TSyntTextSource::SetSyntaxAnalyzer(TSyntAnalyzer *Lexer)
{
    // Also covers null when no lexer is set; the views then get neither a change nor Finished.
    if (Lexer == FLexer)
        return;
    FreeAnalyzer();
    if (Lexer) {
        FClientAnalyzer = std::make_unique<TClientSyntAnalyzer>(Lexer, this, [this] { return FLines.get(); });
        FLexer = Lexer;
        FreeNotification(Lexer);
    }
    // Sent once the new analysis is in place, so that it hears the whole-text change before the
    // views do.
    TextChanged(FLines.get(), -1, 0, 0);
    if (FClientAnalyzer)
        FClientAnalyzer->RestartTimer();
    else
        Finished();
}

void TSyntTextSource::FreeAnalyzer()
{
    // The lexer stays linked: it may be one of our views as well, and an unlinked free
    // notification would also cut what the lexer asked of us. A stale link only compares pointers.
    FClientAnalyzer.reset();
    // With this cleared, a late notice from the old lexer matches nothing in Notification, and
    // setting the same lexer again builds a new analysis.
    FLexer = nullptr;
}

// ---- Views ------------------------------------------------------------------------------------

void TSyntTextSource::RegisterClient(QObject *Client)
{
    // A view is listed once however often it registers, so it hears each event once and a single
    // UnregisterClient detaches it.
    if (!Client || FClients.contains(Client))
        return;
    FClients.append(Client);
    FreeNotification(Client);
}

void TSyntTextSource::UnregisterClient(QObject *Client)
{
    // The free notification stays: the view may have asked for ours through the same link.
    FClients.removeAll(Client);
}

void TSyntTextSource::TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange)
{
    if (FClientAnalyzer) {
        const int line = Pos < 0 ? 0 : FLines->PosToCaret(Pos).y();
        FClientAnalyzer->TextChanged(Pos, Count, line, LineChange);
    }
    // A view may detach (or free another) while it is told: walk a copy, skip the departed.
    const QList<QObject *> clients = FClients;
    for (qsizetype i = clients.size() - 1; i >= 0; --i) {
        QObject *client = clients.at(i);
        // Compares addresses only, so a view freed during the walk is never dereferenced; the cast
        // must stay after this check.
        if (!FClients.contains(client))
            continue;
        if (auto *textClient = dynamic_cast<IvxTextClient *>(client))
            textClient->TextChanged(Sender, Pos, Count, LineChange);
    }
}

// Walks a copy with the same check as TextChanged, but first to last. The template can be defined
// here because it is private and its callers are in this source.
template <class Call>
void TSyntTextSource::ForEachSyntClient(Call &&Notify)
{
    const QList<QObject *> clients = FClients;
    for (QObject *client : clients) {
        if (!FClients.contains(client))
            continue;
        if (auto *syntClient = dynamic_cast<IvxSyntClient *>(client))
            Notify(*syntClient);
    }
}

void TSyntTextSource::FormatChanged()
{
    ForEachSyntClient([](IvxSyntClient &Client) { Client.FormatChanged(); });
}

void TSyntTextSource::Finished()
{
    ForEachSyntClient([](IvxSyntClient &Client) { Client.Finished(); });
}

void TSyntTextSource::ViewReached()
{
    ForEachSyntClient([](IvxSyntClient &Client) { Client.ViewReached(); });
}

// ---- Notifications ----------------------------------------------------------------------------

void TSyntTextSource::Notification(QObject *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent)
        return;
    // No early return after this: the same object can be a view and the lexer, and both links must
    // go.
    FClients.removeAll(AComponent);
    if (AComponent == FLexer) {
        // The analysis goes before the views are told, so TextChanged skips it and a view asking
        // for the lexer gets null.
        FreeAnalyzer();
        if (!FDestroying)
            TextChanged(FLines.get(), 0, 0, 0);
    }
}
