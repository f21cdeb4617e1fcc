#pragma once
// A component that reads and writes itself as a component text stream: the base of lexers,
// lexer libraries and style sets.
//
// Loading sets the component's own loading flag and a program-wide one (some loadable component
// is loading) for the duration of the read, also when it fails. Read errors go to
// HandleReadError, which asks the user through the prompts service: Yes skips the faulty value,
// All skips it and every later error of this load, No stops the load with the error.

#include "Components.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

class TLoadableComponent : public TComponent {
    Q_OBJECT
public:
    explicit TLoadableComponent(QObject *AOwner = nullptr);

    // Answers whether the reader may skip the error (Handled). The default asks the user, or
    // answers Yes silently once All was chosen in this load.
    virtual void HandleReadError(const QString &Message, bool &Handled);
    // Writes the file atomically and remembers its name.
    virtual void SaveToFile(const QString &FileName);
    virtual void SaveToStream(QIODevice &Stream);
    virtual void LoadFromFile(const QString &FileName);
    virtual void LoadFromStream(QIODevice &Stream);
    // The stream text itself (what LoadFromStream reads / SaveToStream writes).
    void LoadFromText(QByteArrayView Text);
    QByteArray SaveToText();

    // Inside a load the stream's name for this component is ignored, and a name that another
    // component of the owner already has becomes the class name without its first letter plus the
    // first free number.
    void SetName(const QString &NewName) override;

    bool Loading() const { return FLoading; }
    bool Saving() const { return FSaving; }
    const QString &FileName() const { return FFileName; }

    // True while any loadable component is loading.
    static bool AnyLoading();

protected:
    // The text of the reader's error as the dialog shows it; a library prefixes it.
    virtual QString ReadErrorText(const QString &Message) const;

private:
    bool FLoading = false;
    bool FIgnoreAll = false;
    bool FSaving = false;
    QString FFileName;
};
