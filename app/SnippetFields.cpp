/*
 * Makes the name, description and code editors and puts them in a labelled form. The form has no
 * parent: the caller adds it to a layout of its own.
 */
#include "SnippetFields.h"

#include "DialogParts.h"
#include "SnippetStore.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

TSnippetFields MakeSnippetFields(QWidget *Parent)
{
    TSnippetFields fields;
    fields.Name = Named(new QLineEdit(Parent), "DBEdit1");
    // The store cuts names at the same length, so what is typed is what is kept.
    fields.Name->setMaxLength(TSnippetStore::kMaxNameLength);
    fields.Description = Named(new QLineEdit(Parent), "DBEdit2");
    fields.Description->setMaxLength(TSnippetStore::kMaxNameLength);
    fields.Code = Named(new QPlainTextEdit(Parent), "DBMemo1");
    fields.Code->setLineWrapMode(QPlainTextEdit::NoWrap);
    fields.Form = new QFormLayout;
    fields.Form->addRow(QStringLiteral("Code template Name :"), fields.Name);
    fields.Form->addRow(QStringLiteral("Template description :"), fields.Description);
    fields.Form->addRow(QStringLiteral("Code :"), fields.Code);
    return fields;
}
