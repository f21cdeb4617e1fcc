#pragma once
// The three fields of a snippet (name, description, code) as both snippet dialogs lay them out.

class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

struct TSnippetFields {
    QLineEdit *Name = nullptr;        // "DBEdit1"
    QLineEdit *Description = nullptr; // "DBEdit2"
    QPlainTextEdit *Code = nullptr;   // "DBMemo1"
    QFormLayout *Form = nullptr;
};

TSnippetFields MakeSnippetFields(QWidget *Parent);
