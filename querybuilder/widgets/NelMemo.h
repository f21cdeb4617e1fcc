#pragma once
// TNelMemo: the editor of the builder window's SQL page. It is our editor control with the
// add-in's own SQL lexer (TNelSQLParser), the page's 19 code templates and the settings the page
// has always had: Courier New 13 pixels (else the system's fixed-pitch font), selection white on
// navy, tab stops 9 and 17, block indent 1, no built-in popup menu, no current-line highlight.
//
// Ctrl+J (Ctrl as the only modifier) runs the template command (TemplateCommand) on an editable
// memo and nothing on a read-only one. The memo's template popup takes the command: it inserts the
// template named by the word before the caret, or lists the templates that match it.
//
// The builder window uses only Text/SetText and Modified/SetModified.

#include "vxSyntMemo.h"

#include <QPointer>

class TCodeTemplates;
class TNelSQLParser;
class TTemplatePopup;

class TNelMemo : public TSyntaxMemo {
    Q_OBJECT
    Q_PROPERTY(TSyntAnalyzer *SyntaxParser READ SyntaxParser WRITE SetSyntaxParser STORED false)

public:
    // The editor's code-template command, which Ctrl+J runs.
    static constexpr int TemplateCommand = 701;
    // Characters that end a word (for templates and word moves), besides line breaks and blanks.
    static constexpr QStringView WordDelimiters = u" ,()*;";

    Q_INVOKABLE explicit TNelMemo(QWidget *Parent = nullptr);
    ~TNelMemo() override;

    // The memo's own parser, made with the memo and installed unless another one is set.
    TNelSQLParser *OwnParser() const { return FParser; }
    // None while the own parser is installed; setting null installs the own parser again.
    TSyntAnalyzer *SyntaxParser() const;
    void SetSyntaxParser(TSyntAnalyzer *Value);

    // The code templates Ctrl+J offers (the popup's own templates).
    TCodeTemplates *CodeTemplates() const;
    TTemplatePopup *TemplatePopup() const { return FTemplatePopup; }

    // The whole text, line breaks as they were set.
    QString Text() const { return GetText(); }
    // Replaces the whole text; the caret goes to its start and the memo is unmodified.
    void SetText(const QString &Value);
    bool Modified() const { return GetModified(); }

    bool IsWordChar(QChar C) override;

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void ApplyPageSettings();

    TNelSQLParser *FParser;
    TTemplatePopup *FTemplatePopup;
};
