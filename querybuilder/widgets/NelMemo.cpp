#include "NelMemo.h"

#include "EventGuard.h"
#include "NelSQLParser.h"
#include "NelTemplates.h"

#include "vxPopupCtrl.h"
#include "vxSyntAnalTemplates.h"

#include "TColor.h"
#include "TFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>

namespace {

constexpr auto PageFontName = "Courier New";
constexpr int PageFontHeight = -13;

// Courier New where the system has it, else the system's fixed-pitch font: the page lines up
// columns of SQL, which a proportional stand-in would break.
QString PageFontFamily()
{
    const QString wanted = QString::fromLatin1(PageFontName);
    if (QFontDatabase::families().contains(wanted, Qt::CaseInsensitive))
        return wanted;
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

} // namespace

TNelMemo::TNelMemo(QWidget *Parent)
    : TSyntaxMemo(Parent)
    , FParser(new TNelSQLParser(this))
    , FTemplatePopup(new TTemplatePopup(this))
{
    // The page's templates only ("Custom"), and the list holds those that begin with the word
    // before the caret.
    nelsql::FillTemplates(*FTemplatePopup->Templates());
    FTemplatePopup->SetOptions((FTemplatePopup->Options() | TTemplatePopup::ctFiltered) & ~TTemplatePopup::TCodeTemplateOptions(TTemplatePopup::ctIncludeLexer));
    FTemplatePopup->SetSyntMemo(this);
    ApplyPageSettings();
    SetSyntaxAnalyzer(FParser);
}

// The memo lets go of its popup and parser before the widget's children, they among them, are
// freed: either, freed under a half-destroyed memo, would call back into it.
TNelMemo::~TNelMemo()
{
    delete FTemplatePopup;
    SetSyntaxAnalyzer(nullptr);
    delete FParser;
}

void TNelMemo::ApplyPageSettings()
{
    SetColor(clWindow);
    TFont *font = Font();
    font->SetName(PageFontFamily());
    font->SetHeight(PageFontHeight);
    font->SetColor(clBlack);

    TSyntaxFormat *selection = DefaultStyles()->SelectioMark();
    selection->Font()->SetColor(clWhite);
    selection->SetBgColor(clNavy);
    if (TSyntaxFormat *marked = FParser->MarkedBlock()) {
        marked->Font()->SetColor(clWhite);
        marked->SetBgColor(clNavy);
    }
    DefaultStyles()->CurrentLine()->SetEnabled(false);

    TabList()->SetAsString(QStringLiteral("9,17"));
    SetBlockIndent(1);
    SetTabMode(tmSmartTab);
    SetOptions(Options() | soBackUnindent | soGroupUndo | soAutoIndentMode | soOverwriteBlocks
               | soVariableHorzScrollBar);
    SetScrollBars(ssBoth);
    SetDefaultPopup(false);

    Gutter()->SetColor(clWindow);
    LineNumbers()->Font()->SetColor(clBlack);
    LineNumbers()->SetAlignment(taRightJustify);
    SetReadOnly(false);
}

TCodeTemplates *TNelMemo::CodeTemplates() const
{
    return FTemplatePopup->Templates();
}

TSyntAnalyzer *TNelMemo::SyntaxParser() const
{
    return SyntaxAnalyzer() == FParser ? nullptr : SyntaxAnalyzer();
}

void TNelMemo::SetSyntaxParser(TSyntAnalyzer *Value)
{
    SetSyntaxAnalyzer(Value ? Value : FParser);
}

// A new text starts with the caret at its beginning: a caret left where the old text had it may
// stand past the end of the new one.
void TNelMemo::SetText(const QString &Value)
{
    TSyntaxMemo::SetText(Value);
    SetCaretPos(QPoint(0, 0));
    SetModified(false);
}

bool TNelMemo::IsWordChar(QChar C)
{
    if (WordDelimiters.contains(C) || C.isSpace())
        return false;
    return C.unicode() >= 32 && C.unicode() != 127;
}

void TNelMemo::keyPressEvent(QKeyEvent *Event)
{
    RunGuarded("TNelMemo", [&] {
        constexpr Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;
        if (Event->key() == Qt::Key_J && (Event->modifiers() & chord) == Qt::ControlModifier) {
            Event->accept();
            if (!ReadOnly())
                ExecuteCommand(TemplateCommand);
            return;
        }
        TSyntaxMemo::keyPressEvent(Event);
    });
}
