#pragma once
// Code templates of a lexer: a name the user types, a description for the template popup and
// the code it expands to.

#include "Collections.h"
#include "StringList.h"

#include <QString>

class TCodeTemplate : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(TStringList *Code READ Code WRITE SetCode)
    Q_PROPERTY(bool Advanced READ Advanced WRITE SetAdvanced)
    Q_CLASSINFO("default:Name", "''")
    Q_CLASSINFO("default:Description", "''")
    Q_CLASSINFO("default:Advanced", "False")

public:
    explicit TCodeTemplate(TCollection *Collection = nullptr);

    // The word that calls the template; also its display name.
    QString Name() const { return FName; }
    void SetName(const QString &Value);
    QString DisplayName() const override { return FName; }
    void SetDisplayName(const QString &Value) override { SetName(Value); }
    QString Description() const { return FDescription; }
    void SetDescription(const QString &Value);
    // The lines inserted; writing copies the given lines.
    TStringList *Code() const { return FCode; }
    void SetCode(TStringList *Value);
    // The code uses the markup of advanced templates.
    bool Advanced() const { return FAdvanced; }
    void SetAdvanced(bool Value);

    void Assign(const TPersistent *Source) override;

private:
    QString FName;
    QString FDescription;
    TStringList *FCode;
    bool FAdvanced = false;
};

class TCodeTemplates : public TCollection {
    Q_OBJECT
public:
    explicit TCodeTemplates(QObject *Owner = nullptr);
    TCodeTemplate *Add() { return static_cast<TCodeTemplate *>(TCollection::Add()); }
    TCodeTemplate *GetItems(int Index) const { return static_cast<TCodeTemplate *>(Items(Index)); }
    // The first template whose Name equals Word ignoring case, or null.
    TCodeTemplate *TemplateByName(const QString &Word) const;
};
