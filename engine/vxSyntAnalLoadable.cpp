/*
 * Funnels loads from file or stream into LoadFromText and saves into SaveToText, which leave the
 * parsing and writing to the platform's component text functions. Scope objects keep the instance
 * flags and the shared loading count raised for just that time, and lower them when an exception
 * ends the work. That state steers the other methods: FIgnoreAll silences the question in
 * HandleReadError, and SetName follows different rules while a load runs.
 */
#include "vxSyntAnalLoadable.h"

#include "AtomicFile.h"
#include "ComponentReader.h"
#include "ComponentWriter.h"
#include "Prompts.h"

namespace {

// How many loadable components are reading themselves right now (loads may nest).
int GLoadingCount = 0;

// Sets a flag for a scope, also when the scope is left by an exception.
class TFlagScope {
public:
    explicit TFlagScope(bool &Flag) : FFlag(Flag) { FFlag = true; }
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &FFlag;
};

class TLoadingCount {
public:
    TLoadingCount() { ++GLoadingCount; }
    ~TLoadingCount() { --GLoadingCount; }
    TLoadingCount(const TLoadingCount &) = delete;
    TLoadingCount &operator=(const TLoadingCount &) = delete;
};

} // namespace

TLoadableComponent::TLoadableComponent(QObject *AOwner) : TComponent(AOwner) {}

bool TLoadableComponent::AnyLoading()
{
    return GLoadingCount > 0;
}

QString TLoadableComponent::ReadErrorText(const QString &Message) const
{
    return Message;
}

void TLoadableComponent::HandleReadError(const QString &Message, bool &Handled)
{
    if (FIgnoreAll) {
        Handled = true;
        return;
    }
    const TModalResult answer = platform::Prompts().MessageDlg(
        ReadErrorText(Message) + u'\n' + QStringLiteral("Ignore this error?"), mtError, mbYes | mbNo | mbAll);
    if (answer == mrAll)
        FIgnoreAll = true;
    // Any answer other than Yes or All leaves Handled false, so the error counts as not skipped.
    Handled = answer == mrYes || answer == mrAll;
}

void TLoadableComponent::SaveToFile(const QString &FileName)
{
    // The name is stored after the write, so an exception from it leaves the former FFileName in
    // place.
    platform::WriteFileAtomically(FileName, SaveToText());
    FFileName = FileName;
}

void TLoadableComponent::SaveToStream(QIODevice &Stream)
{
    const QByteArray text = SaveToText();
    if (Stream.write(text) != text.size())
        throw Exception(QStringLiteral("Stream write error"));
}

QByteArray TLoadableComponent::SaveToText()
{
    TFlagScope saving(FSaving);
    return platform::WriteComponentText(this);
}

void TLoadableComponent::LoadFromFile(const QString &FileName)
{
    // The whole file is in memory before LoadFromText starts, so a failed read raises before any
    // flag is set.
    LoadFromText(platform::ReadWholeFile(FileName));
}

void TLoadableComponent::LoadFromStream(QIODevice &Stream)
{
    LoadFromText(Stream.readAll());
}

void TLoadableComponent::LoadFromText(QByteArrayView Text)
{
    TFlagScope loading(FLoading);
    TLoadingCount anyLoading;
    FIgnoreAll = false;
    platform::TReadOptions options;
    options.OnError = [this](const QString &Message) {
        bool handled = false;
        HandleReadError(Message, handled);
        return handled ? platform::TReadErrorAnswer::Yes : platform::TReadErrorAnswer::No;
    };
    platform::ReadComponentText(this, Text, options);
}

void TLoadableComponent::SetName(const QString &NewName)
{
    // A component keeps its own name while it reads itself.
    if (FLoading)
        return;
    QObject *owner = Owner();
    // Only a name held by a different component of the owner is replaced; one that is free, empty
    // or already this component's own goes through unchanged. For a TLibSyntAnalyzer the base is
    // LibSyntAnalyzer, so it tries LibSyntAnalyzer1, then LibSyntAnalyzer2, until the owner has no
    // such name.
    if (AnyLoading() && owner && !NewName.isEmpty()) {
        QObject *holder = platform::FindComponent(owner, NewName);
        if (holder && holder != this) {
            const QString base = QString::fromLatin1(metaObject()->className()).mid(1);
            for (int n = 1;; ++n) {
                const QString candidate = base + QString::number(n);
                if (!platform::FindComponent(owner, candidate)) {
                    TComponent::SetName(candidate);
                    return;
                }
            }
        }
    }
    TComponent::SetName(NewName);
}
