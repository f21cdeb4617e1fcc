/*
 * Builds the two-list import dialog and carries out the import: a target decides which lexers the
 * left list shows, the chosen lexer decides which items the right list shows, and OK appends
 * copies of the checked ones. Row numbers tie the parts together, since a lexer row indexes
 * FSources and an item row indexes the source collection. SetLibrary has to run before
 * SetCollection, because SetLibrary only stores the pointer and the lists are filled by
 * SetCollection.
 */
#include "vxImpRulesDlg.h"

#include "vxEventGuard.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalSubLexers.h"

#include "Exception.h"
#include "Prompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TImportRules::TImportRules(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("ImportRules"));
    setWindowTitle(QStringLiteral("Import Rules/Styles"));

    FLexers = new QListWidget(this);
    FLexers->setObjectName(QStringLiteral("lbLexers"));
    FLexers->setSelectionMode(QAbstractItemView::SingleSelection);
    FItems = new QListWidget(this);
    FItems->setObjectName(QStringLiteral("lvItems"));
    FItems->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *lexersLabel = new QLabel(QStringLiteral("Syntax lexers"), this);
    lexersLabel->setBuddy(FLexers);
    auto *itemsLabel = new QLabel(QStringLiteral("Select Rules/Styles to import"), this);
    itemsLabel->setBuddy(FItems);
    auto *lexersColumn = new QVBoxLayout;
    lexersColumn->addWidget(lexersLabel);
    lexersColumn->addWidget(FLexers, 1);
    auto *itemsColumn = new QVBoxLayout;
    itemsColumn->addWidget(itemsLabel);
    itemsColumn->addWidget(FItems, 1);
    auto *lists = new QHBoxLayout;
    lists->addLayout(lexersColumn, 1);
    lists->addLayout(itemsColumn, 1);

    FOK = new QPushButton(QStringLiteral("OK"), this);
    FOK->setObjectName(QStringLiteral("btnOK"));
    FOK->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOK);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(420, 300);

    setTabOrder(FLexers, FItems);
    setTabOrder(FItems, FOK);
    setTabOrder(FOK, cancel);

    // The methods that fill or uncheck a list block its signals and then call FillItems or
    // UpdateOK themselves, so these handlers serve changes made by the user.
    connect(FLexers, &QListWidget::currentRowChanged, this, [this] { FillItems(); });
    connect(FItems, &QListWidget::itemChanged, this, [this] { UpdateOK(); });
    connect(FOK, &QPushButton::clicked, this, [this] {
        try {
            ImportChecked();
        } catch (const Exception &e) {
            platform::Prompts().MessageDlg(e.Message(), mtError, mbOK);
        }
        done(mrOk);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    UpdateOK();
}

TSyntaxManager *TImportRules::Library() const
{
    return FLibrary;
}

void TImportRules::SetLibrary(TSyntaxManager *Value)
{
    FLibrary = Value;
}

TSyntCollection *TImportRules::Collection() const
{
    return FTarget;
}

TSyntCollection *TImportRules::SourceOf(const TSyntAnalyzer *Lexer, const TSyntCollection *Target)
{
    if (!Lexer || !Target)
        return nullptr;
    // The kind is read from the target's run-time class: a TTokenRuleCollection target gets the
    // lexer's TokenRules. A class not tested here ends in null, and SetCollection then lists no
    // lexer at all.
    if (qobject_cast<const TStylesCollection *>(Target))
        return Lexer->Formats();
    if (qobject_cast<const TTokenRuleCollection *>(Target))
        return Lexer->TokenRules();
    if (qobject_cast<const TBlockRuleCollection *>(Target))
        return Lexer->BlockRules();
    if (qobject_cast<const TSubAnalyzerRules *>(Target))
        return Lexer->SubAnalyzers();
    return nullptr;
}

void TImportRules::SetCollection(TSyntCollection *Target)
{
    FTarget = Target;
    FSources.clear();
    // Without the blocker, clear and setCurrentRow would each run FillItems, the first of them
    // while FSources is already empty. The single call at the end does the work once.
    const QSignalBlocker quiet(FLexers);
    FLexers->clear();
    if (FLibrary)
        for (int i = 0; i < FLibrary->AnalyzerCount(); ++i) {
            TSyntAnalyzer *lexer = FLibrary->Analyzers(i);
            const TSyntCollection *source = SourceOf(lexer, Target);
            if (!source || source->Count() == 0)
                continue;
            // Appended together with the list row, so a skipped lexer leaves no gap: if lexers 0
            // and 2 of the library have items and lexer 1 has none, they become entries 0 and 1 in
            // both lists.
            FSources.append(lexer);
            FLexers->addItem(lexer->LexerName());
        }
    if (FLexers->count() > 0)
        FLexers->setCurrentRow(0);
    FillItems();
}

void TImportRules::FillItems()
{
    const QSignalBlocker quiet(FItems);
    FItems->clear();
    const int row = FLexers->currentRow();
    // The entry is a guarded pointer: for a lexer deleted since the list was filled, SourceOf gets
    // null and the item list stays empty.
    const TSyntCollection *source = row >= 0 && row < FSources.size() ? SourceOf(FSources.at(row), FTarget) : nullptr;
    if (source)
        for (int i = 0; i < source->Count(); ++i) {
            // Passing FItems as the parent appends the item, so row i shows item i of the source.
            // ImportChecked relies on that match.
            auto *item = new QListWidgetItem(source->GetItems(i)->DisplayName(), FItems);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    UpdateOK();
}

void TImportRules::UncheckAll()
{
    const QSignalBlocker quiet(FItems);
    for (int i = 0; i < FItems->count(); ++i)
        FItems->item(i)->setCheckState(Qt::Unchecked);
    UpdateOK();
}

void TImportRules::UpdateOK()
{
    bool any = false;
    for (int i = 0; i < FItems->count() && !any; ++i)
        any = FItems->item(i)->checkState() == Qt::Checked;
    FOK->setEnabled(any);
}

void TImportRules::showEvent(QShowEvent *Event)
{
    GuardedHandler("import rules, show", [&] {
        UncheckAll();
        QDialog::showEvent(Event);
    });
}

bool TImportRules::Execute()
{
    return platform::Prompts().ShowModal(this) == mrOk;
}

void TImportRules::ImportChecked()
{
    const int row = FLexers->currentRow();
    const TSyntCollection *source = row >= 0 && row < FSources.size() ? SourceOf(FSources.at(row), FTarget) : nullptr;
    if (!source || !FTarget)
        return;
    // The checked items are collected before the first Add, because the source may be the target
    // itself, which would then grow while it is being read. The guarded pointers skip an item that
    // is deleted while earlier ones are being added.
    QList<QPointer<TSyntCollectionItem>> chosen;
    for (int i = 0; i < FItems->count() && i < source->Count(); ++i)
        if (FItems->item(i)->checkState() == Qt::Checked)
            chosen.append(source->GetItems(i));
    for (const QPointer<TSyntCollectionItem> &item : chosen)
        if (item)
            FTarget->Add()->Assign(item);
}
