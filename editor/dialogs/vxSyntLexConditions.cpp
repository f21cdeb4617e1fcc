/*
 * Edits the conditions of one block rule in place. A row of the list is the index into the rule's
 * collection, so a change in the size or order of the collection goes through Refill, which
 * rebuilds the rows, selects one and has SelectionChanged load the editors from it. FUpdating is
 * set while the widgets are filled, and the handlers that write to a condition do nothing during
 * that time. Key text is the one edit held back: it stays in its editor until StoreKeys runs, on
 * loss of focus or before a condition is added or moved.
 */
#include "vxSyntLexConditions.h"

#include "vxEventGuard.h"
#include "vxGutter.h"
#include "vxItemDragMover.h"
#include "vxNonPrinted.h"
#include "vxSyntMemo.h"
#include "vxSysDialogs.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalBlockRules.h"

#include "ImageList.h"
#include "StringList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These are positions in FChecks, so they must follow the order in which the constructor adds the
// two pictures.
constexpr int CheckedImage = 0;
constexpr int UncheckedImage = 1;

// A box, with a tick when Checked.
QImage CheckPicture(bool Checked)
{
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1));
    // A one-pixel outline reaches one pixel beyond the given width and height, so 11 fills the
    // 12-pixel image to its edge.
    painter.drawRect(0, 0, 11, 11);
    if (Checked) {
        painter.setPen(QPen(Qt::darkGreen, 2));
        painter.drawLine(2, 6, 5, 9);
        painter.drawLine(5, 9, 10, 2);
    }
    return image;
}

} // namespace

QString ConditionEntryText(int Index, const TSingleTagCondition &Condition, const QStringList &TokenTypeNames)
{
    // Padding never cuts: index 7 gives "7" and three blanks, while 1000 and above leave no blank
    // before the text that follows.
    QString text = QString::number(Index).leftJustified(4, u' ');
    const TStrings *keys = Condition.TagList();
    if (keys->Count() > 0) {
        text += keys->Strings(0);
        if (keys->Count() > 1)
            text += QStringLiteral(" ...");
        return text;
    }
    const uint mask = Condition.TokenTypes();
    // Both limits matter: a shift by 32 or more is undefined for a 32-bit mask, and a bit may be
    // set for a type that has no name.
    for (int type = 0; type < TBlockConditionsPage::MaskBits && type < TokenTypeNames.size(); ++type) {
        if (!(mask & (1u << type)))
            continue;
        text += u'<' + TokenTypeNames.at(type);
        // The lower bits are known to be clear here, so a shifted value above 1 means a higher bit
        // is set. Mask 6 stops at type 1, where 6 >> 1 is 3, and gives "<name1, ...>"; mask 2
        // gives 1 and plain "<name1>".
        if (mask >> type > 1u)
            text += QStringLiteral(", ...");
        return text + u'>';
    }
    return text;
}

TBlockConditionsPage::TBlockConditionsPage(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("ConditionsPage"));
    auto *layout = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lbConditions"));
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    left->addWidget(CaptionBand(QStringLiteral("Index"), FList, this));
    left->addWidget(FList, 1);
    auto *buttons = new QHBoxLayout;
    FAdd = new QPushButton(QStringLiteral("+"), this);
    FAdd->setObjectName(QStringLiteral("btnAddCond"));
    FDelete = new QPushButton(QStringLiteral("-"), this);
    FDelete->setObjectName(QStringLiteral("btnDelCond"));
    buttons->addWidget(FAdd);
    buttons->addWidget(FDelete);
    left->addLayout(buttons);
    layout->addLayout(left, 1);

    auto *middle = new QVBoxLayout;
    FIgnoreCase = new QCheckBox(QStringLiteral("Ignore case"), this);
    FIgnoreCase->setObjectName(QStringLiteral("chkIgnoreCase"));
    FCondType = new QComboBox(this);
    FCondType->setObjectName(QStringLiteral("cbCondType"));
    // The entry index is cast to TTagConditionType and back, so the entries must stay in the order
    // of that enumeration.
    FCondType->addItems({QStringLiteral("Equal"), QStringLiteral("Not equal"), QStringLiteral("Mask"),
                         QStringLiteral("Skip tokens")});
    middle->addWidget(FIgnoreCase);
    middle->addWidget(FCondType);
    FTokenTypes = new TSyntaxMemo(this);
    FTokenTypes->setObjectName(QStringLiteral("edTokenTypes"));
    FTokenTypes->SetReadOnly(true);
    middle->addWidget(FTokenTypes, 1);
    layout->addLayout(middle, 1);

    auto *right = new QVBoxLayout;
    FKeys = new TSyntaxMemo(this);
    FKeys->setObjectName(QStringLiteral("edKeys"));
    FKeys->NonPrinted()->SetVisible(true);
    right->addWidget(CaptionBand(QStringLiteral("Keys list"), FKeys, this));
    right->addWidget(FKeys, 1);
    layout->addLayout(right, 1);

    setTabOrder(FList, FAdd);
    setTabOrder(FAdd, FDelete);
    setTabOrder(FDelete, FIgnoreCase);
    setTabOrder(FIgnoreCase, FCondType);
    setTabOrder(FCondType, FTokenTypes);
    setTabOrder(FTokenTypes, FKeys);

    // The check images: one object shows the ticked box on the lines whose bit is set, the other
    // the empty box on the other lines that have a bit.
    FChecks = new TImageList(12, 12, this);
    FChecks->Add(CheckPicture(true));
    FChecks->Add(CheckPicture(false));
    TGutter *gutter = FTokenTypes->Gutter();
    gutter->SetImages(FChecks);
    gutter->SetWidth(18);
    for (const int image : {CheckedImage, UncheckedImage}) {
        TGutterObject *object = gutter->Objects()->Add();
        object->SetImageIndex(image);
        object->SetOnCheckLine(TMethod(QStringLiteral("CheckLine"), std::function<TOnCheckLine>(
            [this, image](TCustomGutterObject *, int Line, bool &Show) {
                // For a line with a token type exactly one of the two objects passes the last
                // test, so the pictures never overlap. Lines beyond the names or the mask get
                // neither.
                Show = SelectedCondition() && Line >= 0 && Line < MaskBits && Line < FNames.size()
                    && LineChecked(Line) == (image == CheckedImage);
            })));
        object->SetOnClick(TMethod(QStringLiteral("ClickCheck"), std::function<TOnGutterObjectClick>(
            [this](TCustomGutterObject *, int Line, Qt::KeyboardModifiers) { ToggleTokenType(Line); })));
    }
    FTokenTypes->installEventFilter(this);
    FKeys->installEventFilter(this);

    auto *mover = new TItemDragMover(FList, [](int) { return true; }, [this](int From, int To) { MoveCondition(From, To); });
    mover->SetDropBelowLastToEnd(true);

    // Clearing and refilling the list also moves the current row; Refill calls SelectionChanged
    // once itself when the rows are complete.
    connect(FList, &QListWidget::currentRowChanged, this, [this] {
        if (!FUpdating)
            SelectionChanged();
    });
    connect(FAdd, &QPushButton::clicked, this, &TBlockConditionsPage::AddCondition);
    connect(FDelete, &QPushButton::clicked, this, &TBlockConditionsPage::DeleteCondition);
    connect(FIgnoreCase, &QCheckBox::toggled, this, [this](bool Checked) {
        if (TSingleTagCondition *condition = SelectedCondition(); condition && !FUpdating)
            condition->SetIgnoreCase(Checked);
    });
    connect(FCondType, &QComboBox::currentIndexChanged, this, [this](int Index) {
        if (TSingleTagCondition *condition = SelectedCondition(); condition && !FUpdating && Index >= 0)
            condition->SetCondType(TSingleTagCondition::TTagConditionType(Index));
    });
    // There is no rule yet, so this call disables the editors and both buttons.
    SelectionChanged();
}

TBlockConditionsPage::~TBlockConditionsPage()
{
    // The gutter's handlers look at this page.
    FTokenTypes->Gutter()->Objects()->Clear();
}

void TBlockConditionsPage::SetRule(TTagBlockCondition *Rule)
{
    // The editors are reloaded from the new rule, so a caller that wants to keep typed keys has to
    // call StoreKeys first.
    FRule = Rule;
    Refill(0);
}

void TBlockConditionsPage::SetTokenTypeNames(const QStringList &Names)
{
    FNames = Names;
    FTokenTypes->GetLines()->SetStrings(Names);
    // Entries can contain type names, so they are rebuilt as well. With no current row, -1 is
    // raised to 0 and the first condition is selected.
    Refill(FList->currentRow());
}

TSingleTagCondition *TBlockConditionsPage::SelectedCondition() const
{
    const int row = FList->currentRow();
    // FRule turns null by itself when the rule is deleted. The test against Count covers the
    // moments when the rows and the collection differ in size.
    if (!FRule || row < 0 || row >= FRule->ConditionList()->Count())
        return nullptr;
    return FRule->ConditionList()->GetItems(row);
}

void TBlockConditionsPage::Refill(int Select)
{
    FUpdating = true;
    FList->clear();
    if (FRule) {
        TConditionCollection *conditions = FRule->ConditionList();
        for (int i = 0; i < conditions->Count(); ++i)
            FList->addItem(ConditionEntryText(i, *conditions->GetItems(i), FNames));
    }
    // Select may lie past the end: after deleting row 3 of four, three rows remain and 3 is
    // lowered to 2. An empty list gets -1, no selection.
    FList->setCurrentRow(FList->count() == 0 ? -1 : qBound(0, Select, FList->count() - 1));
    // The flag is a plain bool, not a counter. SelectionChanged sets and clears it for itself, so
    // it has to come after the rows are done.
    FUpdating = false;
    SelectionChanged();
}

void TBlockConditionsPage::SelectionChanged()
{
    TSingleTagCondition *condition = SelectedCondition();
    FUpdating = true;
    for (QWidget *editor : {static_cast<QWidget *>(FIgnoreCase), static_cast<QWidget *>(FCondType),
                            static_cast<QWidget *>(FTokenTypes), static_cast<QWidget *>(FKeys)})
        editor->setEnabled(condition != nullptr);
    FDelete->setEnabled(condition != nullptr);
    FAdd->setEnabled(FRule != nullptr);
    if (condition) {
        FIgnoreCase->setChecked(condition->IgnoreCase());
        FCondType->setCurrentIndex(int(condition->CondType()));
        FTokenTypes->GetLines()->SetStrings(FNames);
        FKeys->GetLines()->SetStrings(condition->TagList()->ToStringList());
    } else {
        FIgnoreCase->setChecked(false);
        FTokenTypes->GetLines()->SetStrings({});
        FKeys->GetLines()->SetStrings({});
    }
    // Loading the text must not count as an edit, or StoreKeys would write it straight back to the
    // condition.
    FKeys->SetModified(false);
    FUpdating = false;
    FTokenTypes->viewport()->update();
}

void TBlockConditionsPage::UpdateEntry()
{
    // Changing the text of the one row keeps the selection and leaves the editors alone, which
    // Refill would not.
    const int row = FList->currentRow();
    if (TSingleTagCondition *condition = SelectedCondition())
        FList->item(row)->setText(ConditionEntryText(row, *condition, FNames));
}

bool TBlockConditionsPage::LineChecked(int Line) const
{
    const TSingleTagCondition *condition = SelectedCondition();
    return condition && Line >= 0 && Line < MaskBits && (condition->TokenTypes() & (1u << Line));
}

void TBlockConditionsPage::ToggleTokenType(int Line)
{
    TSingleTagCondition *condition = SelectedCondition();
    if (!condition || Line < 0 || Line >= MaskBits || Line >= FNames.size())
        return;
    condition->SetTokenTypes(condition->TokenTypes() ^ (1u << Line));
    FTokenTypes->viewport()->update();
    UpdateEntry();
}

void TBlockConditionsPage::StoreKeys()
{
    TSingleTagCondition *condition = SelectedCondition();
    // StoreKeys is called from several places; the modified flag makes a second call in a row do
    // nothing.
    if (!condition || !FKeys->GetModified())
        return;
    condition->SetTagText(FKeys->GetText());
    FKeys->SetModified(false);
    UpdateEntry();
}

void TBlockConditionsPage::AddCondition()
{
    if (!FRule)
        return;
    // Refill selects the new condition and replaces the text of the keys editor, so typed keys are
    // stored while their own condition is still selected.
    StoreKeys();
    FRule->ConditionList()->Add();
    Refill(FRule->ConditionList()->Count() - 1);
}

void TBlockConditionsPage::DeleteCondition()
{
    TSingleTagCondition *condition = SelectedCondition();
    if (!condition)
        return;
    // Keys typed but not stored belong to the condition being deleted and go with it.
    const int row = FList->currentRow();
    delete condition;
    // The entry now at the position, or the new last one.
    Refill(row);
}

void TBlockConditionsPage::MoveCondition(int From, int To)
{
    if (!FRule || From < 0 || To < 0 || From >= FRule->ConditionList()->Count() || To >= FRule->ConditionList()->Count())
        return;
    // Typed keys belong to the selected condition, which need not be the one that moves. They are
    // stored before the indexes shift.
    StoreKeys();
    FRule->ConditionList()->GetItems(From)->SetIndex(To);
    Refill(To);
}

bool TBlockConditionsPage::eventFilter(QObject *Watched, QEvent *Event)
{
    return GuardedFilter("block conditions", [&] {
        if (Watched == FKeys && Event->type() == QEvent::FocusOut)
            StoreKeys();
        // The caret line is the token type. The key press ends here, while a loss of focus above
        // still goes on to the base class.
        if (Watched == FTokenTypes && Event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Space) {
            ToggleTokenType(FTokenTypes->CaretPos().y());
            return true;
        }
        return QWidget::eventFilter(Watched, Event);
    });
}
