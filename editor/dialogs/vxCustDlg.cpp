/*
 * Edits the styles of a lexer beside a sample that is highlighted by that same lexer. The list is
 * filled from the lexer's Formats in index order, so a row and a style index are the same number,
 * and both selection paths rest on that. A click in the sample only moves the list's current row;
 * the list's signal then makes ElementChanged hand the style to the frame. The styles are edited
 * in place and nothing here restores them on Cancel.
 */
#include "vxCustDlg.h"

#include "vxSyntMemo.h"
#include "vxsnStyleEdit.h"

#include "vxSyntAnalDialogHooks.h"
#include "vxMemoStrings.h"
#include "vxSyntAnalLexer.h"

#include "Prompts.h"
#include "StringList.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The sample: a left click is the dialog's (it picks the style under the mouse) and goes no
// further, so the caret and the selection stay.
class TSampleMemo : public TSyntaxMemo {
public:
    TSampleMemo(QWidget *Parent, std::function<void(QPoint)> Clicked)
        : TSyntaxMemo(Parent), FClicked(std::move(Clicked))
    {
    }

protected:
    void mousePressEvent(QMouseEvent *Event) override { Guarded("style sample, click", [&] { Take(Event); }); }
    // Qt delivers the second press of a double click as this event, so without the override it
    // would reach the base class.
    void mouseDoubleClickEvent(QMouseEvent *Event) override { Guarded("style sample, click", [&] { Take(Event); }); }

private:
    void Take(QMouseEvent *Event)
    {
        // Accepted for every button, so a right or middle press stops here as well, although only
        // the left one is reported.
        Event->accept();
        if (Event->button() == Qt::LeftButton)
            FClicked(Event->position().toPoint());
    }

    std::function<void(QPoint)> FClicked;
};

} // namespace

TCustomSyntDlg::TCustomSyntDlg(TSyntAnalyzer &Lexer, QWidget *Parent) : QDialog(Parent), FLexer(Lexer)
{
    setObjectName(QStringLiteral("CustomSyntDlg"));
    setWindowTitle(QStringLiteral("Syntax Highlighting"));
    auto *layout = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    auto *label = new QLabel(QStringLiteral("&Element"), this);
    FElements = new QListWidget(this);
    FElements->setObjectName(QStringLiteral("lbElement"));
    label->setBuddy(FElements);
    left->addWidget(label);
    left->addWidget(FElements, 1);
    FSample = new TSampleMemo(this, [this](QPoint Pixel) { SampleClicked(Pixel); });
    FSample->setObjectName(QStringLiteral("SampleMemo"));
    FSample->setMinimumSize(320, 160);
    left->addWidget(FSample, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    left->addLayout(buttons);
    layout->addLayout(left, 1);

    FStyleFrame = new TSyntStyleFrame(this);
    FStyleFrame->SetTypeLocked(true);
    layout->addWidget(FStyleFrame);

    FSample->SetSyntaxAnalyzer(&FLexer);
    FSample->GetLines()->SetTextStr(FLexer.SampleText()->Text());
    FSample->SetReadOnly(true);

    TStylesCollection *styles = FLexer.Formats();
    for (int i = 0; i < styles->Count(); ++i)
        FElements->addItem(styles->GetItems(i)->DisplayName());
    connect(FElements, &QListWidget::itemSelectionChanged, this, &TCustomSyntDlg::ElementChanged);
    if (FElements->count() > 0)
        FElements->setCurrentRow(0);
    // With an empty list no selection signal is raised, so this call is what gives the frame its
    // null style.
    ElementChanged();

    connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // move() takes the top-left corner, hence the difference of the two centres. On a 1920 by 1080
    // area at the origin a 640 by 480 dialog goes to (959 - 319, 539 - 239) = (640, 300).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The sample is a child widget and is deleted by the base destructor, after this body, so it can
// still be used here.
TCustomSyntDlg::~TCustomSyntDlg()
{
    // The sample's analyzer is the copy, which goes away after the dialog.
    FSample->SetSyntaxAnalyzer(nullptr);
}

void TCustomSyntDlg::ElementChanged()
{
    const int row = FElements->currentRow();
    TStylesCollection *styles = FLexer.Formats();
    // Without a current row currentRow() is -1, and the frame gets null instead of a style.
    FStyleFrame->SetFormat(row >= 0 && row < styles->Count() ? styles->GetItems(row) : nullptr);
}

// Goes from the pixel to a caret position, from there to a text position, and then to the style of
// the token at it.
void TCustomSyntDlg::SampleClicked(QPoint Pixel)
{
    const QPoint caret = FSample->PixelToCaretPos(Pixel.x(), Pixel.y());

    TSyntaxFormat *style = FSample->GetTokenStyleAt(FSample->CaretToPos(caret));
    // A style of a sub-lexer is not in the list: the selection stays.
    if (!style)
        return;
    const int index = style->Index();
    // An index means something only within its own collection: style 2 of another lexer would
    // otherwise select row 2 of this list.
    if (style->Collection() != FLexer.Formats() || index < 0 || index >= FElements->count())
        return;
    FElements->setCurrentRow(index);
}

// The result is all that tells the caller whether to keep Copy, since its styles may have changed
// in both cases.
bool CustomizeSyntStyles(TSyntAnalyzer &Copy)
{
    TCustomSyntDlg dialog(Copy);
    return platform::Prompts().ShowModal(&dialog) == mrOk;
}

void InstallCustomizeStylesHook()
{
    // Replaces whatever hook was set before; a repeated call changes nothing.
    LexerDialogHooks().CustomizeStyles = CustomizeSyntStyles;
}
