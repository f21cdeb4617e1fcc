/*
 * Builds the completion popups, the parameter hint and the mouse hint of one editor frame, and
 * fills them when the editor asks. The constructor makes the styles and images first, then the
 * popups that point to them. The fixed lists are set once, while the function and variable lists
 * are extended by handlers that bring the syntax analysis up to the caret, walk the document's
 * names and append what they find. The variable handler also remembers how far it read, so that
 * its next walk can start near the first change. Hints and descriptions come from tables of the
 * main window; without one no text is added.
 */
#include "FramePopups.h"

#include "EditorFrame.h"
#include "OrvishMain.h"
#include "PhpCompletionList.h"

#include "vxPopupCtrl.h"
#include "vxSyntMemo.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntToken.h"
#include "vxTokenList.h"

#include "ImageList.h"
#include "StringList.h"
#include "TFont.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>

#include <algorithm>
#include <exception>

namespace {

constexpr int kDelay = 200;

// The start of the line before the one holding Pos: how a token reads can depend on the text
// just before it, and a pattern's look-ahead on the text just after.
int StartOfLineBefore(const QString &Text, int Pos)
{
    // The position may have been remembered before the text got shorter, so it is cut to the
    // present length.
    Pos = std::min(Pos, int(Text.size()));
    if (Pos <= 0)
        return 0;
    // The search starts at the character before Pos, so a Pos that stands on a line break still
    // belongs to the line which that break ends.
    const int lineEnd = int(Text.lastIndexOf(u'\n', Pos - 1));
    // Covers both no line break before Pos (-1) and one at offset 0. Going on with 0 would search
    // from -1, which QString takes as the last character of the text, and give a place behind Pos.
    if (lineEnd <= 0)
        return 0;
    // In "a\nbb\nccc" with Pos 6 the first search finds the break at 4 and this one the break at
    // 1, so the answer is 2, the start of "bb". With no earlier break, -1 + 1 gives 0.
    return int(Text.lastIndexOf(u'\n', lineEnd - 1)) + 1;
}

// A popup of the frame's editor with its pictures, opening kDelay ms after its start is typed.
template <class TMemo, class TImages>
TAutoCompletePopup *NewPopup(QObject *Owner, const char *Name, TMemo *Memo, TImages *Images)
{
    auto *popup = new TAutoCompletePopup(Owner);
    popup->setObjectName(QLatin1String(Name));
    popup->SetSyntMemo(Memo);
    popup->SetImages(Images);
    popup->SetDelay(kDelay);
    return popup;
}
constexpr int kStatusPanelWidth = 150;

// The superglobals after "$_": the item inserted and the row shown.
constexpr const char *kGlobals[][2] = {
    {"_COOKIE", "\\i0\\COOKIE"},   {"_ENV", "\\i0\\ENV"},         {"_FILES", "\\i0\\FILES"},
    {"_GET", "\\i0\\GET"},         {"_POST", "\\i0\\POST"},       {"_REQUEST", "\\i0\\REQUEST"},
    {"_SESSION", "\\i0\\SESSION"}, {"_SERVER[", "\\i0\\SERVER"},
};

// The keys of $_SERVER, each with its closing bracket.
constexpr const char *kServerKeys[] = {
    "'DOCUMENT_ROOT']",        "'GATEWAY_INTERFACE']", "'HTTP_ACCEPT']",     "'HTTP_ACCEPT_CHARSET']",
    "'HTTP_ACCEPT_ENCODING']", "'HTTP_ACCEPT_LANGUAGE']", "'HTTP_CONNECTION']", "'HTTP_HOST']",
    "'HTTP_REFERER']",         "'HTTP_USER_AGENT']",   "'PATH_TRANSLATED']", "'PHP_SELF']",
    "'QUERY_STRING']",         "'REMOTE_ADDR']",       "'REMOTE_PORT']",     "'REQUEST_METHOD']",
    "'REQUEST_URI']",          "'SCRIPT_FILENAME']",   "'SCRIPT_NAME']",     "'SERVER_ADMIN']",
    "'SERVER_NAME']",          "'SERVER_PORT']",       "'SERVER_PROTOCOL']", "'SERVER_SIGNATURE']",
    "'SERVER_SOFTWARE']",
};

// Items and Display run in parallel: entry i of one is the text inserted for row i of the other,
// so both must have the same length and order.
void SetLists(TAutoCompletePopup *Popup, const QStringList &Items, const QStringList &Display)
{
    TStringList items;
    items.AddStrings(Items);
    Popup->SetItems(&items);
    TStringList display;
    display.AddStrings(Display);
    Popup->SetDisplayItems(&display);
}

// A 16 x 16 badge: a rounded square of Fill with a letter.
QImage Badge(const QColor &Fill, const QString &Letter)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so it is cleared before anything is drawn; the
    // corners outside the badge stay transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Fill.darker(140));
    p.setBrush(Fill);
    // The half-pixel offsets centre the one-pixel outline on whole pixels: the edge at 1.5 covers
    // 1 to 2 and the one at 14.5 covers 14 to 15. On whole coordinates antialiasing would smear it
    // over two pixels.
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    // Text is drawn with the pen, which until here was the dark outline colour; it may change only
    // after the rectangle is drawn.
    p.setPen(Qt::white);
    p.drawText(QRect(1, 1, 14, 14), Qt::AlignCenter, Letter);
    return image;
}

// The keys of an array: three rows of a small table.
QImage TableRows()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(0x80, 0x50, 0x10));
    p.setBrush(QColor(0xff, 0xe0, 0x90));
    // With a one-pixel pen the outline of this rectangle runs from 2 to 13, one more than its
    // width of 11 suggests, so the lines below end at 13 to meet the border.
    p.drawRect(2, 2, 11, 11);
    p.drawLine(2, 6, 13, 6);
    p.drawLine(2, 10, 13, 10);
    p.drawLine(6, 2, 6, 13);
    return image;
}

} // namespace

TFramePopups::TFramePopups(TEditorFrame *Frame, TOrvishMain *Main)
    : QObject(Frame), FFrame(Frame), FMemo(Frame->EditorMaster), FMain(Main)
{
    setObjectName(QStringLiteral("FramePopups"));
    // Styles and images must exist before the popups are made: the Create methods below pass these
    // pointers on, and they are null until these two calls have run.
    CreateStyles();
    CreateImages();
    CreateParamCompletion();
    CreateFunctionPopup();
    CreateGlobalsPopups();
    CreateVariablePopup();
    FVariableEdits = new TEditedSpan(Frame->EditorMaster, this);
    // The function stored in the editor captures this object, so the destructor has to take it out
    // again.
    Frame->EditorMaster->SetOnGetTokenHint(
        TMethod(QStringLiteral("EditorMasterGetTokenHint"),
                std::function<TGetTokenHintEvent>([this](TCustomSyntaxMemo *, int TokenIndex, QString &HintText) {
                    EditorMasterGetTokenHint(TokenIndex, HintText);
                })));
}

// FMemo is a QPointer and turns null if the editor is destroyed first, as can happen while the
// frame deletes its children; the hint is then gone with the editor.
TFramePopups::~TFramePopups()
{
    // The editor outlives the popups when they are taken off a frame that stays.
    if (FMemo)
        FMemo->SetOnGetTokenHint(TMethod());
}

// Relies on the constructor making the object a direct child of the frame and naming it
// "FramePopups"; a name changed in only one of the two places makes this answer null.
TFramePopups *TFramePopups::Of(const TEditorFrame *Frame)
{
    return Frame ? Frame->findChild<TFramePopups *>(QStringLiteral("FramePopups"), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

void TFramePopups::CreateStyles()
{
    SyntStyles1 = new TSyntStyles(this);
    SyntStyles1->setObjectName(QStringLiteral("SyntStyles1"));
    TStylesCollection *styles = SyntStyles1->Styles();

    TSyntaxFormat *bold = styles->Add();
    bold->SetDisplayName(QStringLiteral("Bold"));
    bold->SetFormatType(TSyntaxFormat::ftCustomFont);
    bold->Font()->SetName(QStringLiteral("Tahoma"));
    bold->Font()->SetStyle(TFont::fsBold);
    bold->SetBgColor(TColor(0x00F4FAFF)); // a light cream
    TSyntaxFormat *phpFunction = styles->Add();
    phpFunction->SetDisplayName(QStringLiteral("PHP function"));
    phpFunction->Font()->SetColor(clBlue);
    TSyntaxFormat *function = styles->Add();
    function->SetDisplayName(QStringLiteral("function"));
    function->Font()->SetColor(clGreen);
    TSyntaxFormat *variable = styles->Add();
    variable->SetDisplayName(QStringLiteral("variable"));
    variable->Font()->SetColor(clWindowText);
}

void TFramePopups::CreateImages()
{
    ImageListfunctions = new TImageList(16, 16, this);
    ImageListfunctions->setObjectName(QStringLiteral("ImageListfunctions"));
    ImageListfunctions->Add(Badge(QColor(0x20, 0x50, 0xc0), QStringLiteral("f")), clNone);
    ImageListfunctions->Add(Badge(QColor(0x90, 0x60, 0x20), QStringLiteral("$")), clNone);
    ImageListfunctions->Add(Badge(QColor(0x20, 0x90, 0x30), QStringLiteral("f")), clNone);
    ImageListgetpost = new TImageList(16, 16, this);
    ImageListgetpost->setObjectName(QStringLiteral("ImageListgetpost"));
    ImageListgetpost->Add(TableRows(), clNone);
}

void TFramePopups::CreateParamCompletion()
{
    ParamCompletion1 = new TParamCompletion(this);
    ParamCompletion1->setObjectName(QStringLiteral("ParamCompletion1"));
    ParamCompletion1->SetSyntMemo(FFrame->EditorMaster);
    // The hint's list is split into parameters at ",".
    ParamCompletion1->SetDeclSeparator(u',');
    ParamCompletion1->SetColor(clInfoBk);
    ParamCompletion1->Font()->SetName(QStringLiteral("Tahoma"));
    ParamCompletion1->OnGetParams = [this](QObject *, const QString &FuncName, int) {
        ParamCompletion1GetParams(FuncName);
    };
    // The setting is read here once, when the frame is made. Without a main window the hint is
    // enabled, but its handler then finds no parameters to list.
    ParamCompletion1->SetEnabled(!FMain || FMain->ShowParamHints);
}

void TFramePopups::CreateFunctionPopup()
{
    AutoCompletePopup1 = NewPopup(this, "AutoCompletePopup1", FFrame->EditorMaster, ImageListfunctions);
    AutoCompletePopup1->SetStyles(SyntStyles1);
    AutoCompletePopup1->SetAutoSize(true);
    const TPhpCompletionList &functions = PhpCompletionList();
    SetLists(AutoCompletePopup1, functions.Items, functions.DisplayItems);
    // The growing list gets the built-in names before its first walk, because it later appends to
    // the same item list that already holds them.
    FFunctionNames.Know(functions.Items);

    TvxControlItem *bar = AutoCompletePopup1->Controls()->Add();
    bar->SetControlClass(QStringLiteral("TStatusBar"));
    bar->SetAlign(TvxControlItem::alBottom);
    bar->SetCloseOnClick(false);
    // The cast gives null when the control made is no QStatusBar. Both pointers then stay null and
    // the list works without descriptions, as AutoCompletePopup1Change checks the panel first.
    StatusBar = qobject_cast<QStatusBar *>(bar->Control());
    if (StatusBar) {
        StatusBar->setObjectName(QStringLiteral("StatusBar"));
        StatusBar->setSizeGripEnabled(false);
        StatusPanel = new QLabel(StatusBar);
        StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
        StatusPanel->setMinimumWidth(kStatusPanelWidth);
        StatusBar->addWidget(StatusPanel, 1);
    }

    AutoCompletePopup1->OnChange = [this](QObject *) { AutoCompletePopup1Change(); };
    // The two lists passed in are ignored; the handler writes to the popup's own Items and
    // DisplayItems.
    AutoCompletePopup1->OnGetAutoCompleteList = [this](QObject *, QPoint, TStrings *, TStrings *) {
        AutoCompletePopup1GetAutoCompleteList();
    };
}

void TFramePopups::CreateGlobalsPopups()
{
    AutoCompletePopup2 = NewPopup(this, "AutoCompletePopup2", FFrame->EditorMaster, ImageListgetpost);
    AutoCompletePopup2->SetStartString(QStringLiteral("$_"));
    // Ctrl+Space belongs to the function list; these open as they are typed.
    AutoCompletePopup2->SetCommandID(0);
    QStringList items, display;
    for (const auto &global : kGlobals) {
        items << QLatin1String(global[0]);
        display << QLatin1String(global[1]);
    }
    SetLists(AutoCompletePopup2, items, display);

    AutoCompletePopup3 = NewPopup(this, "AutoCompletePopup3", FFrame->EditorMaster, ImageListgetpost);
    // The start string ends where the "_SERVER[" item of the list above ends, and each key here
    // brings the closing bracket: "$_SERVER[" followed by "'PHP_SELF']" gives
    // $_SERVER['PHP_SELF'].
    AutoCompletePopup3->SetStartString(QStringLiteral("$_SERVER["));
    AutoCompletePopup3->SetCommandID(0);
    items.clear();
    display.clear();
    for (const char *key : kServerKeys) {
        items << QLatin1String(key);
        // The row shows the opening bracket for reading only; the inserted item leaves it out
        // because it is already part of the start string.
        display << QStringLiteral("\\i0\\[") + QLatin1String(key);
    }
    SetLists(AutoCompletePopup3, items, display);
}

void TFramePopups::CreateVariablePopup()
{
    AutoCompletePopup4 = NewPopup(this, "AutoCompletePopup4", FFrame->EditorMaster, ImageListfunctions);
    // Matches "$", "$user" and "$user->name". The ">" is optional so that the half-typed "$user-"
    // still matches between the two keystrokes of the arrow.
    AutoCompletePopup4->SetStartExpr(QStringLiteral("\\$\\w*(->?\\w*)*"));
    AutoCompletePopup4->SetStyles(SyntStyles1);
    AutoCompletePopup4->SetSortType(TAutoCompletePopup::asItems);
    AutoCompletePopup4->SetCommandID(0);
    AutoCompletePopup4->OnGetAutoCompleteList = [this](QObject *, QPoint, TStrings *, TStrings *) {
        AutoCompletePopup4GetAutoCompleteList();
    };
}

bool TFramePopups::ShowCompletion()
{
    TCustomSyntaxMemo *memo = FFrame->EditorMaster;
    if (!memo->hasFocus())
        memo->setFocus();
    return AutoCompletePopup1->DoExecute();
}

// The list is cleared before the lookup, so a function without an entry in FPhpHints does not show
// the parameters of the one before. The entry is added as a single string, which the separator set
// at creation splits.
void TFramePopups::ParamCompletion1GetParams(const QString &FuncName)
{
    TStringList *items = ParamCompletion1->Items();
    items->Clear();
    if (FMain && FMain->FPhpHints.Contains(FuncName))
        items->Add(FMain->FPhpHints.Value(FuncName));
}

void TFramePopups::AutoCompletePopup1Change()
{
    if (!StatusPanel)
        return;
    // A negative index means that no row is selected; the name is then empty and the panel is
    // cleared instead of keeping the last description.
    const int selected = AutoCompletePopup1->GetListBox()->ItemIndex();
    const QString name = selected >= 0 ? AutoCompletePopup1->GetItemText(selected) : QString();
    StatusPanel->setText(FMain && !name.isEmpty() ? FMain->FPhpDescriptions.Value(name) : QString());
}

void TFramePopups::AutoCompletePopup1GetAutoCompleteList()
{
    TCustomSyntaxMemo *memo = FFrame->EditorMaster;
    TClientSyntAnalyzer *results = memo->GetClientAnalyzer();
    if (!results)
        return;
    // The analysis may not have reached the caret yet; without this step declarations just above
    // it could be missing from the walk.
    results->AnalyzeToPos(memo->GetCaretOffset());
    const QString &text = memo->GetLines()->GetTextStr();
    // This walk is given no start position, unlike the one for variables, and the results are
    // appended to the lists that already hold the PHP functions.
    FFunctionNames.Append([&](const documentnames::TNameVisitor &Visit) {
        documentnames::ForEachFunctionName(*results, text, Visit);
    }, QStringLiteral("\\i2\\\\s2\\function \\s1\\"), AutoCompletePopup1->Items(), AutoCompletePopup1->DisplayItems());
}

void TFramePopups::AutoCompletePopup4GetAutoCompleteList()
{
    TCustomSyntaxMemo *memo = FFrame->EditorMaster;
    TClientSyntAnalyzer *results = memo->GetClientAnalyzer();
    if (!results)
        return;
    results->AnalyzeToPos(memo->GetCaretOffset());
    // The word being typed is no name of the document yet.
    const QString &text = memo->GetLines()->GetTextStr();
    const int typing = memo->GetCaretOffset();
    // Names only come, and those before the first change were taken at the last walk. The token
    // left out as typed then is read again, and so are the tokens analysed since.
    int from = 0;
    // Resuming needs an earlier walk by the same analyzer under the same lexer; otherwise the
    // tokens may be quite different and the walk starts at 0. The smallest of the three positions
    // decides: with a first edit at 520, a last walk that reached 900 and a caret then at 400,
    // reading restarts at the line before the one holding 400.
    if (FVariablesReached >= 0 && FVariablesAnalyzer == results && FVariablesLexer == FFrame->Lexer())
        from = StartOfLineBefore(text, std::min({FVariableEdits->First(), FVariablesReached, FVariablesTyping}));
    FVariableNames.Append([&](const documentnames::TNameVisitor &Visit) {
        documentnames::ForEachVariableName(*results, text, typing, Visit, from);
    }, QStringLiteral("\\i1\\\\s3\\variable \\s1\\"), AutoCompletePopup4->Items(), AutoCompletePopup4->DisplayItems());
    // The edits are forgotten only after the walk has used them. If the walk throws, neither this
    // reset nor the new positions below are reached, and the next showing starts from the old
    // state.
    FVariableEdits->Reset();
    // The analyzer and lexer are kept only to be compared at the next showing, not to be used
    // through these pointers.
    FVariablesAnalyzer = results;
    FVariablesLexer = FFrame->Lexer();
    const TTokenList &tokens = results->TokenList();
    // An empty token list gives 0, not -1: a walk has taken place, but the next one still has to
    // begin at the start of the text.
    FVariablesReached = tokens.GetCount() > 0 ? tokens.GetItems(tokens.GetCount() - 1)->EndPos : 0;
    FVariablesTyping = typing;
}

void TFramePopups::EditorMasterGetTokenHint(int TokenIndex, QString &HintText)
{
    try {
        TClientSyntAnalyzer *results = FFrame->EditorMaster->GetClientAnalyzer();
        if (!FMain || !results || TokenIndex < 0 || TokenIndex >= results->GetTokenCount())
            return;
        const QString name = results->GetTokenStr(TokenIndex);
        // HintText is changed only for a token that has a description, so what the caller put
        // there stands for the others.
        if (FMain->FPhpDescriptions.Contains(name))
            HintText = FMain->FPhpDescriptions.Value(name);
    } catch (const std::exception &error) {
        // The hint tells what went wrong rather than the program ending.
        HintText = QString::fromUtf8(error.what());
    }
}

TFramePopups *AttachFramePopups(TEditorFrame *Frame, TOrvishMain &Main)
{
    return new TFramePopups(Frame, &Main);
}
