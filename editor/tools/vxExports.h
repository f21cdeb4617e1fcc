#pragma once
// Exporters: the text of an editor control, its selection or its column block as plain text, an
// HTML page or an RTF document, with the styles the editor shows.
//
// TPlainTextSyntExport walks the text in runs of equal style, line by line, and hands each run
// to overridable writers; the text's own line breaks are never written as text, the exporter
// decides how a line ends (NewLine). TBaseFormattedExport gathers the style entries of each run
// with the editor's own style gathering; THTMLSyntExport and TRTFSyntExport turn them into markup.
//
// Every export begins by emptying the previous result; the result stays until the next export.
// Lines are joined with CR LF. HTML and RTF come out as pure ASCII (every other character is
// escaped), plain text as UTF-8 without a byte-order mark.

#include "vxSyntMemoControl.h"

#include "Components.h"
#include "TColor.h"

#include "vxSyntAnalStyles.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class QIODevice;
class TFont;

class TPlainTextSyntExport : public TComponent {
    Q_OBJECT
public:
    enum TExportType { etCustom, etAllText, etSelection };
    Q_ENUM(TExportType)

private:
    Q_PROPERTY(TCustomSyntaxMemo *SyntMemo READ SyntMemo WRITE SetSyntMemo)
    Q_PROPERTY(TExportType ExportType READ ExportType WRITE SetExportType)
    Q_PROPERTY(QString ExportData READ GetExportData STORED false)
    Q_CLASSINFO("default:SyntMemo", "nil")
    Q_CLASSINFO("default:ExportType", "etCustom")

public:
    Q_INVOKABLE explicit TPlainTextSyntExport(QObject *AOwner = nullptr);
    ~TPlainTextSyntExport() override;

    TCustomSyntaxMemo *SyntMemo() const { return FSyntMemo; }
    void SetSyntMemo(TCustomSyntaxMemo *Value);
    TExportType ExportType() const { return FExportType; }
    void SetExportType(TExportType Value) { FExportType = Value; }
    // Header, body and footer of the last export, kept until the next one; empty before the first.
    QString GetExportData() const;
    // 3 after a text or stream-selection export, 2 after a column block.
    int BlockType() const { return FBlockType; }

    // Each does nothing without an editor.
    void ExportAll();
    void ExportSelection();
    void ExportText(int Pos, int Count);
    // Left and Right are display columns, Top and Bottom lines. Every line ends with NewLine.
    void ExportBlock(int Left, int Right, int Top, int Bottom);

    // Run the export ExportType names, then write header + body + footer (nothing when empty).
    void SaveToStream(QIODevice &Stream);
    // Replaces the file atomically; file errors reach the caller as EFileError.
    void SaveToFile(const QString &FileName);
    // Runs the export ExportType names and puts its result on the clipboard as text, with the
    // block type.
    virtual void CopyToClipboard();

protected:
    // The editor's style entries at Pos as another canvas would get them; the next change offset.
    virtual int CollectStyles(int Pos, TStyleEntries &List);
    // Where the run starting at Pos ends (plain: the text end).
    virtual int GetNextStylePos(int Pos);
    virtual void BeginExport();
    virtual void EndExport() {}
    virtual void WriteText(const QString &Text);
    virtual void GetText(int Pos, int Count, QString &Text);
    virtual void NewLine();
    virtual void GetHeader(QString &Text) const { Text.clear(); }
    virtual void GetBody(QString &Text) const;
    virtual void GetFooter(QString &Text) const { Text.clear(); }

    void Notification(QObject *AComponent, TOperation Operation) override;

    // Runs the export that ExportType names (etCustom: none).
    void RunExportType();
    // Ends an export and keeps its result.
    void FinishExport();
    // The walk over [Pos, Pos + Count): runs cut at style changes and line ends.
    void ExportRange(int Pos, int Count);
    // Whether the editor has analysis results (a client analyzer).
    bool HasAnalysis() const;

    // The output so far, lines joined with CR LF.
    QString FBody;

private:
    TCustomSyntaxMemo *FSyntMemo = nullptr;
    TExportType FExportType = etCustom;
    int FBlockType = 3;
    QString FExportData;
};

class TBaseFormattedExport : public TPlainTextSyntExport {
    Q_OBJECT
    Q_PROPERTY(bool UseCaseFormatting READ UseCaseFormatting WRITE SetUseCaseFormatting)
    Q_CLASSINFO("default:UseCaseFormatting", "False")
public:
    Q_INVOKABLE explicit TBaseFormattedExport(QObject *AOwner = nullptr);

    bool UseCaseFormatting() const { return FUseCaseFormatting; }
    void SetUseCaseFormatting(bool Value) { FUseCaseFormatting = Value; }

protected:
    int GetNextStylePos(int Pos) override;
    void BeginExport() override;
    // The text, with the editor's character case and each entry's case change when case
    // formatting is on.
    void GetText(int Pos, int Count, QString &Text) override;

    // The entries of the current run.
    TStyleEntries FEntries;

private:
    bool FUseCaseFormatting = false;
};

class THTMLSyntExport : public TBaseFormattedExport {
    Q_OBJECT
public:
    Q_INVOKABLE explicit THTMLSyntExport(QObject *AOwner = nullptr);

    // A style's identifier: its name with every character other than A-Z, a-z, 0-9 and "_"
    // replaced by "_".
    static QString StyleId(const QString &DisplayName);
    // "#RRGGBB" of the colour as shown.
    static QString HtmlColor(TColor Color);
    // The CSS declarations of a style, in the order the page has always written them.
    static QString StyleDeclarations(const TSyntaxFormat *Style);
    // Blanks after blanks as "&nbsp;" (the first one too when AfterBlank), "<", ">" and "&" as
    // entities, everything above 127 as a numeric character reference.
    static QString EscapeText(const QString &Text, bool AfterBlank = false);
    static void AppendEscaped(QString &Out, const QString &Text, bool AfterBlank);

protected:
    int GetNextStylePos(int Pos) override;
    void BeginExport() override;
    void EndExport() override;
    void WriteText(const QString &Text) override;
    void NewLine() override;
    void GetHeader(QString &Text) const override;
    void GetFooter(QString &Text) const override;

private:
    void CloseSpans();
    QString StyleSheet() const;

    bool FAfterBlank = true;
};

class TRTFSyntExport : public TBaseFormattedExport {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TRTFSyntExport(QObject *AOwner = nullptr);

    // The plain text of the last export goes on as text, then the block type, then the RTF
    // document as "text/rtf".
    void CopyToClipboard() override;
    // The plain text of the last export (what the clipboard gets as text).
    QString PlainText() const;

    // Text escaped for an RTF body or table: "\", "{" and "}" with a backslash, a tab as "\tab "
    // when Tabs, everything above 127 as "\uN?".
    static QString EscapeText(const QString &Text, bool Tabs);
    static void AppendEscaped(QString &Out, const QString &Text, bool Tabs);

protected:
    int GetNextStylePos(int Pos) override;
    void BeginExport() override;
    void WriteText(const QString &Text) override;
    void NewLine() override;
    void GetHeader(QString &Text) const override;
    void GetBody(QString &Text) const override;
    void GetFooter(QString &Text) const override { Text = QStringLiteral("}"); }

private:
    // What the RTF written so far has selected, and what the next run asks for: colours as
    // shown (0x00BBGGRR), the size in points.
    struct TFormat {
        QString Name;
        int32_t Color = 0;
        int Size = 0;
        bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
        int32_t Background = 0xFFFFFF;
    };
    static TFormat FormatOf(const TFont &Font, TColor Background);
    void ApplyStyle(const TSyntaxFormat *Style, TFormat &Work) const;
    // Writes the control words that change the current format to Work.
    void SetFormat(const TFormat &Work);
    int ColorIndex(int32_t Rgb);
    int FontIndex(const QString &Name);

    // The RTF of the body so far; every line after the first begins with "\par ".
    QString FRtf;
    QStringList FFontTable;
    std::vector<int32_t> FColorTable;
    TFormat FCurrent;
};
