/*
 * Shows a compiled grammar as a tree and completes names while a grammar is typed. The two halves
 * read different sources: FillGrammaTree walks the rules held by the analyzer it is given, while
 * MarkedRuleNames reads the tokens of the editor's current text. The completion popup calls
 * MarkedRuleNames or its TypeNames callback whenever a list is asked for, so nothing is cached
 * between openings.
 */
#include "vxSyntLexGrammar.h"

#include "vxPopupCtrl.h"
#include "vxSyntMemo.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"
#include "vxSyntGramma.h"

#include "StringList.h"

#include <QTreeWidget>

namespace {

// Parent wins when it is set; Tree is used only for root nodes, so callers pass null for the other
// one.
QTreeWidgetItem *Node(QTreeWidgetItem *Parent, QTreeWidget *Tree, const QString &Text, bool Valid)
{
    auto *node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
    node->setText(0, Text);
    if (!Valid)
        node->setForeground(0, QColor(0xFF, 0, 0));
    return node;
}

// Recurses through enclosed rules only. Depth is 0 for a named rule and grows by one per enclosed
// rule; an item reached at depth 64 still gets its node, but no branches below it.
void AddBranches(QTreeWidgetItem *Parent, const TParserRule &Rule, int Depth)
{
    for (int b = 0; b < Rule.GetCount(); ++b) {
        const TParserRuleBranch *branch = Rule.GetBranches(b);
        QTreeWidgetItem *branchNode =
            Node(Parent, nullptr, QStringLiteral("Branch #%1").arg(b + 1), branch->IsValid());
        for (int i = 0; i < branch->GetCount(); ++i) {
            const TParserRuleItem *item = branch->GetItems(i);
            QTreeWidgetItem *itemNode =
                Node(branchNode, nullptr,
                     QStringLiteral("%1 (%2; %3)").arg(item->Text()).arg(item->RepMin()).arg(item->RepMax()),
                     item->IsValid());
            // Only enclosed rules are expanded: a named rule has its own root node, and expanding
            // references could go round in circles.
            if (item->OwnRule() && item->Rule() && Depth < 64)
                AddBranches(itemNode, *item->Rule(), Depth + 1);
        }
    }
}

} // namespace

void FillGrammaTree(QTreeWidget *Tree, const TGrammaAnalyzer &Gramma)
{
    // Deletes the old nodes, so item pointers kept from an earlier fill are dangling afterwards.
    Tree->clear();
    for (int r = 0; r < Gramma.GetRuleCount(); ++r) {
        const TParserRule *rule = Gramma.GetRules(r);
        AddBranches(Node(nullptr, Tree, rule->Name(), rule->IsValid()), *rule, 0);
    }
}

QStringList MarkedRuleNames(TCustomSyntaxMemo *Editor)
{
    QStringList names;
    TClientSyntAnalyzer *client = Editor ? Editor->GetClientAnalyzer() : nullptr;
    if (!client)
        return names;
    // Tokens exist only for the analysed part of the text; without this, rules further down could
    // be left out.
    client->CompleteAnalysis();
    const QString &text = Editor->GetLines()->GetTextStr();
    for (int i = 0; i < client->GetTokenCount(); ++i) {
        const TSyntToken *token = client->GetTokens(i);
        // A token's Rule may be a token rule or a block rule; the cast keeps those a block rule
        // has claimed and also drops a null Rule.
        if (!qobject_cast<TTagBlockCondition *>(token->Rule))
            continue;
        // EndPos is exclusive: a token from 10 to 14 yields four characters.
        const QString name = text.mid(token->StartPos, token->EndPos - token->StartPos);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

TAutoCompletePopup *CreateGrammaCompletion(QObject *Owner, TCustomSyntaxMemo *Editor,
                                           std::function<QStringList()> TypeNames)
{
    auto *popup = new TAutoCompletePopup(Owner);
    popup->setObjectName(QStringLiteral("GrammaCompletion"));
    // Entries like "<Rule>" are plain text, not markup.
    popup->SetOptions(TAutoCompletePopup::TAutoCompleteOptions(TAutoCompletePopup::aoExactClose));
    popup->SetStartString(QStringLiteral("<"));
    popup->OnCheckChar = [](QObject *, QChar C, bool &IsWord) {
        if (C == u'<')
            IsWord = true;
    };
    // Captures Editor as a plain pointer, so the editor must live as long as the popup can ask for
    // a list.
    popup->OnGetAutoCompleteList = [Editor, TypeNames](QObject *, QPoint Pos, TStrings *List, TStrings *Display) {
        List->Clear();
        Display->Clear();
        const QString line = Pos.y() < Editor->GetLines()->GetCount() ? Editor->GetLines()->Get(Pos.y()) : QString();
        // In "skip = <Com", position 7 holds "<" and gives type names such as "<Comment>";
        // position 0 gives rule names. A line past the end of the text reads as empty and also
        // gives rule names.
        if (Pos.x() >= 0 && Pos.x() < line.size() && line.at(Pos.x()) == u'<') {
            for (const QString &name : TypeNames())
                List->Add(u'<' + name + u'>');
        } else {
            for (const QString &name : MarkedRuleNames(Editor))
                List->Add(name);
        }
    };
    popup->SetSyntMemo(Editor);
    return popup;
}
