#pragma once
// The client of the visual query builder add-in (libQuorvane.so): it binds the add-in's object
// through the class registry, hands it a MySQL connection's parameters and the SQL text, shows it
// modally and takes the SQL back into SQL.
//
// Binding: the class registry names the library (when trusted and the file exists); otherwise the
// add-in is registered first, from libQuorvane.so in the program's folder, else by bare name
// through the loader's search, and binding is tried once more. When that fails too, Execute warns
// "Quorvane is not available" and the next Execute tries again.

#include "QuorvaneIntf.h"

#include "ComPtr.h"
#include "MySqlConnection.h"
#include "StringList.h"

#include <QObject>
#include <QPointer>

class QWidget;

class TQuorvaneClient : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kNotAvailable = "Quorvane is not available";
    static constexpr const char *kLibraryName = "libQuorvane.so";

    // OwnerWindow (may be null) becomes the builder's owner.
    explicit TQuorvaneClient(QWidget *OwnerWindow, QObject *Parent = nullptr);
    ~TQuorvaneClient() override;

    // The connection whose parameters the builder gets (not owned); forgotten when Holder, the
    // object that owns it, is destroyed.
    void SetConnection(platform::MySqlConnection *Connection, QObject *Holder);
    platform::MySqlConnection *Connection() const { return FHolder ? FConnection : nullptr; }

    TStringList SQL;

    // Shows the builder modally; true when its SQL was changed and taken back into SQL.
    bool Execute();
    bool Bound() const { return FQuorvane.Get() != nullptr; }

private:
    void CheckBound();
    void Bind();
    bool RegisterLibrary();
    void Show(bool &Modified);

    QPointer<QWidget> FOwnerWindow;
    platform::MySqlConnection *FConnection = nullptr;
    QPointer<QObject> FHolder;
    ComPtr<IQuorvane> FQuorvane;
    bool FComInitialized = false;
};
