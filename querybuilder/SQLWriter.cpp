#include "SQLWriter.h"

#include "SQLNames.h"
#include "SQLTokenizer.h"

#include <QRegularExpression>
#include <algorithm>

QString IfEmpty(const QString &a, const QString &b) { return a.isEmpty() ? b : a; }
QString IfThen(bool flag, const QString &a, const QString &b) { return flag ? a : b; }

QString JoinNonEmpty(const QStringList &list, const QString &separator)
{
    // Every condition and column the writer writes passes here: one string, sized once.
    qsizetype size = 0;
    for (const QString &text : list)
        if (!text.isEmpty())
            size += text.size() + separator.size();
    QString joined;
    joined.reserve(size);
    for (const QString &text : list) {
        if (text.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += separator;
        joined += text;
    }
    return joined;
}

namespace {

// The database part of a table's name: nothing for the default database.
QString OwnerPart(const TDataTable *table, const TSelect *select)
{
    if (table->Owner.isEmpty() || (select && select->MetaData && select->MetaData->IsDefaultOwner(table->Owner)))
        return QString();
    return SQLQuoteName(table->Owner);
}

} // namespace

QString JoinKeywordText(const TIntegerArray &codes)
{
    QString text;
    for (int code : codes)
        text += QLatin1Char(' ') + SQLKeywordText(code);
    return text;
}

QString ExpressionText(const TExpression &expression, const TSelect *select)
{
    QString text = expression.Text;
    if (const TColumn *column = expression.Column) {
        const TFromListItem *from = expression.FromItem;
        const QString alias = from ? from->Alias : QString();
        const TDataTable *table = from ? from->Table : column->Table;
        // Within a statement the table's name says which FROM entry is meant (two tables of one
        // name need aliases), and the server does not find a view's column in HAVING when it
        // carries the database's name: the database is named only for a column outside the list.
        const QString owner = !from && table->Kind != TDataTable::KindDerived ? OwnerPart(table, select) : QString();
        QString tablePart;
        if (!alias.isEmpty())
            tablePart = SQLQuoteName(alias);
        else if (table->Kind != TDataTable::KindDerived)
            tablePart = SQLQuoteName(table->Name);
        // The user's spelling of the column: the result column is named by it.
        const QString &name = expression.Text.compare(column->Name, Qt::CaseInsensitive) == 0 ? expression.Text : column->Name;
        text = JoinNonEmpty({owner, tablePart, SQLQuoteName(name)}, QStringLiteral("."));
    }
    if (!expression.Aggregate.isEmpty())
        text = expression.Aggregate + QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}

namespace {

// How strongly the operators of a condition bind, weakest first: the writer puts a condition or a
// group in parentheses when it binds more weakly than the operator it stands under.
enum TBinding : int { bindAssign = 0, bindOr = 1, bindXor = 2, bindAnd = 3, bindNot = 4, bindAtom = 5 };

int GroupBinding(const TCriterion *node)
{
    if (node->Kind == TCriterion::KindAnd)
        return bindAnd;
    if (node->Kind == TCriterion::KindOr)
        return bindOr;
    if (node->Kind == TCriterion::KindXor)
        return bindXor;
    return bindAtom;
}

// Whether the text holds "|", "&", ":" or the letters of AND, OR (also XOR) or NOT, in one pass.
bool MayHoldWeakOperator(const QString &text)
{
    const auto lower = [&](qsizetype i) { return i < text.size() ? text[i].toLower().unicode() : char16_t(0); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (lower(i)) {
        case u'|': case u'&': case u':':
            return true;
        case u'a':
            if (lower(i + 1) == u'n' && lower(i + 2) == u'd')
                return true;
            break;
        case u'o':
            if (lower(i + 1) == u'r')
                return true;
            break;
        case u'n':
            if (lower(i + 1) == u'o' && lower(i + 2) == u't')
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// The weakest operator at the top level of a condition's text (outside parentheses and CASE).
int TextBinding(const QString &text, const TSQLDialect &dialect)
{
    int weakest = bindAtom;
    // Most conditions hold none of the weaker operators: no need to read them token by token.
    if (!MayHoldWeakOperator(text))
        return weakest;
    try {
        TSQLParser p(text, dialect);
        int depth = 0, openCase = 0;
        bool between = false, first = true;
        for (; p.Token().Kind != TSQLTokenKind::End; p.Next(), first = false) {
            const TSQLToken &t = p.Token();
            const TSQLToken &prev = p.Previous();
            if (t.IsSymbol(scOpen)) {
                ++depth;
                continue;
            }
            if (t.IsSymbol(scClose)) {
                --depth;
                continue;
            }
            if (depth > 0)
                continue;
            if (TokenIsWord(t, "CASE")) {
                ++openCase;
                continue;
            }
            if (TokenIsWord(t, "END") && openCase > 0) {
                --openCase;
                continue;
            }
            if (openCase > 0)
                continue;
            const bool adjacent = !first && prev.End == t.Start;
            if (t.IsKeyword(kwBETWEEN))
                between = true;
            else if (t.IsKeyword(kwAND) && between)
                between = false;
            else if (t.IsKeyword(kwAND))
                weakest = std::min<int>(weakest, bindAnd);
            else if (t.IsKeyword(kwOR))
                weakest = std::min<int>(weakest, bindOr);
            else if (TokenIsWord(t, "XOR"))
                weakest = std::min<int>(weakest, bindXor);
            else if (first && t.IsKeyword(kwNOT))
                weakest = std::min<int>(weakest, bindNot);
            else if (t.IsSymbol(scEqual) && adjacent && prev.IsSymbol(scColon))
                weakest = std::min<int>(weakest, bindAssign);
            else if (dialect.MySql && adjacent && t.Kind == TSQLTokenKind::Other && prev.Kind == TSQLTokenKind::Other &&
                     p.SourceText().mid(prev.Start, 2) == QLatin1String("||"))
                weakest = std::min<int>(weakest, bindOr);
            else if (adjacent && t.Kind == TSQLTokenKind::Other && prev.Kind == TSQLTokenKind::Other &&
                     p.SourceText().mid(prev.Start, 2) == QLatin1String("&&"))
                weakest = std::min<int>(weakest, bindAnd);
        }
    } catch (const ESQLError &) {
        return bindAssign; // unreadable text: keep it apart from its neighbours
    }
    return weakest;
}

bool WritesText(const TCriterion *node, bool all, const TSQLDialect &dialect)
{
    for (const auto &child : node->Children)
        if ((all || !child->Hidden) && WritesText(child.get(), all, dialect))
            return true;
    auto written = [](const TExpression &e) { return !e.Text.isEmpty() || e.Column || !e.Aggregate.isEmpty(); };
    const bool marks = (node->LeftOuterMark || node->RightOuterMark) && !dialect.OuterJoinMark.isEmpty();
    return written(node->Left) || written(node->Right) || !node->Operator.isEmpty() || marks;
}

// The children that write text: a condition added in the grid but never filled in writes nothing,
// so that it can neither leave a dangling AND nor a lone NOT behind.
QVector<const TCriterion *> WrittenChildren(const TCriterion *criterion, bool all, const TSQLDialect &dialect)
{
    QVector<const TCriterion *> children;
    for (const auto &child : criterion->Children)
        if ((all || !child->Hidden) && WritesText(child.get(), all, dialect))
            children.append(child.get());
    return children;
}

// context: how strongly the operator around the node binds (0 at the top of a clause and right
// inside parentheses).
QString NodeText(const TCriterion *criterion, bool negated, const TSelect *select, bool allowNot, bool all,
                 bool parens, const QString &prefix, const QString &step, const QString &lineBreak, int context)
{
    static const TSQLDialect mySql = TSQLDialect::MySQL();
    const TSQLDialect &dialect = select ? select->Dialect : mySql;
    const QVector<const TCriterion *> children = WrittenChildren(criterion, all, dialect);
    const int n = static_cast<int>(children.size());
    const bool writeNot = negated && allowNot;
    const QString head = writeNot ? QStringLiteral("NOT ") : QString();
    if (n == 0) {
        const QString &mark = dialect.OuterJoinMark;
        const QString body = JoinNonEmpty({ExpressionText(criterion->Left, select),
                                           criterion->LeftOuterMark ? mark : QString(), criterion->Operator,
                                           ExpressionText(criterion->Right, select),
                                           criterion->RightOuterMark ? mark : QString()},
                                          QStringLiteral(" "));
        if (body.isEmpty())
            return QString();
        const int needed = writeNot ? bindNot : context;
        if (TextBinding(body, dialect) < needed)
            return head + QLatin1Char('(') + body + QLatin1Char(')');
        return head + body;
    }
    // NOT over a lone group of several conditions is written as that group negated: without the
    // parentheses NOT would bind to its first condition only.
    if (writeNot && n == 1 && !children[0]->Negated && WrittenChildren(children[0], all, dialect).size() > 1)
        return NodeText(children[0], true, select, allowNot, all, parens, prefix, step, lineBreak, context);
    // A group whose other children write nothing stands for its one written child.
    const int shown = all ? criterion->Children.Count() : VisibleCount(criterion->Children);
    if (n == 1 && shown > 1)
        return head + NodeText(children[0], children[0]->Negated, select, true, all, parens, prefix, step, lineBreak,
                               writeNot ? bindNot : context);
    const bool withParens = (negated && n > 1) || (parens && (criterion->Kind == TCriterion::KindOr || n == 1)) ||
                            (n > 1 && GroupBinding(criterion) < (writeNot ? bindNot : context));
    const QString childPrefix = withParens ? prefix + step : prefix;
    int childContext = GroupBinding(criterion);
    if (n == 1)
        childContext = withParens ? 0 : (writeNot ? bindNot : context);
    QStringList texts;
    for (const TCriterion *child : children)
        texts << ((!all && child->Hidden)
                      ? QString()
                      : NodeText(child, child->Negated, select, true, all, !withParens, childPrefix, step, lineBreak,
                                 childContext));
    QString connective;
    if (criterion->Kind == TCriterion::KindAnd)
        connective = QStringLiteral("AND");
    else if (criterion->Kind == TCriterion::KindOr)
        connective = QStringLiteral("OR");
    else if (criterion->Kind == TCriterion::KindXor)
        connective = QStringLiteral("XOR");
    const QString breakText = lineBreak + childPrefix;
    const QString joiner = QLatin1Char(' ') + connective + IfEmpty(breakText, QStringLiteral(" "));
    const QString body = texts.join(joiner);
    if (!withParens)
        return head + body;
    QString open = QStringLiteral("(");
    if (n > 1) {
        if (writeNot)
            open += breakText;
        else if (!step.isEmpty() && step[0] == QLatin1Char(' '))
            open += step.mid(1);
        else if (step.isEmpty())
            open += breakText;
    }
    const QString close = (n > 1 ? lineBreak + prefix : QString()) + QLatin1Char(')');
    return head + open + body + close;
}

} // namespace

QString CriterionText(const TCriterion *criterion, const TSelect *select, bool allowNot, bool all, bool parens,
                      const QString &prefix, const QString &step, const QString &lineBreak)
{
    if (!criterion || (!all && criterion->Hidden))
        return QString();
    return NodeText(criterion, criterion->Negated, select, allowNot, all, parens, prefix, step, lineBreak, 0);
}

namespace {

QString ConditionClause(const QString &keyword, const TCriterion *root, const TSelect &select, bool all,
                        bool parens, const QString &separator, const QString &lineBreak, const QString &indent)
{
    if (!root)
        return QString();
    const TCriterion *top = root;
    if (root->Children.Count() == 1 && !root->Negated)
        top = root->Children[0];
    const QString text = CriterionText(top, &select, true, all, parens, indent, indent, lineBreak);
    return text.isEmpty() ? QString() : keyword + separator + indent + text;
}

// The entry's position in the result, or 0 when a star before it covers columns that cannot be
// counted (NATURAL and USING joins merge columns; a derived table may have unknown columns).
int PositionNumber(const TSelect &select, const TSelectListItem *item)
{
    bool merged = false;
    for (const auto &from : select.FromList)
        merged = merged || !from->UsingColumns.isEmpty() || from->JoinKeywords.contains(kwNATURAL);
    const auto countable = [&](const TDataTable *table) { return !merged && table->ColumnCount() > 1; };
    int position = select.SelectList.IndexOf(item) + 1;
    for (const auto &earlier : select.SelectList) {
        if (earlier.get() == item)
            break;
        const TColumn *column = earlier->Expression.Column;
        if (column && column->Index() == 0) {
            if (!countable(column->Table))
                return 0;
            position += column->Table->ColumnCount() - 1 - 1;
        } else if (!column && earlier->Expression.Text == QLatin1String("*") && earlier->Expression.Aggregate.isEmpty()) {
            // A bare "*" covers the columns of every table.
            for (const auto &from : select.FromList) {
                if (!countable(from->Table))
                    return 0;
                position += from->Table->ColumnCount() - 1;
            }
            position -= 1;
        }
    }
    return position;
}

// Whether no other select entry is known by the entry's alias, so that ORDER BY can name it.
// The server names an entry such as (a) or ( t.a ) after its column, though the model keeps it as
// an expression; empty for any other expression.
QString ParenthesisedName(const TExpression &expression)
{
    if (expression.Column || !expression.Aggregate.isEmpty() || !expression.Text.startsWith(QLatin1Char('(')))
        return QString();
    static const QRegularExpression name(QStringLiteral(R"(^(?:\(\s*)+(?:[\w$]+\s*\.\s*)*([\w$]+)(?:\s*\))+$)"));
    const QRegularExpressionMatch match = name.match(expression.Text);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool AliasIsUnique(const TSelect &select, const TSelectListItem *item)
{
    // A star brings its tables' column names into the result as well.
    const auto starHas = [&](const TDataTable *table) {
        return table->ColumnCount() <= 1 || table->FindColumn(item->Alias) != nullptr;
    };
    for (const auto &other : select.SelectList) {
        if (other.get() == item)
            continue;
        const TExpression &expression = other->Expression;
        if (expression.Column && expression.Column->Index() == 0) {
            if (starHas(expression.Column->Table))
                return false;
        } else if (!expression.Column && expression.Text == QLatin1String("*") && expression.Aggregate.isEmpty()) {
            for (const auto &from : select.FromList)
                if (starHas(from->Table))
                    return false;
        } else if (TSelect::SelectItemName(other.get()).compare(item->Alias, Qt::CaseInsensitive) == 0 ||
                   ParenthesisedName(expression).compare(item->Alias, Qt::CaseInsensitive) == 0) {
            return false;
        }
    }
    return true;
}

// Whether a column named without its table still names only that column.
bool BareNameIsUnique(const TSelect &select, const TColumn *column)
{
    int tables = 0;
    for (const auto &from : select.FromList)
        tables += from->Table->FindColumn(column->Name) != nullptr;
    return tables == 1;
}

// A select entry as written: with its alias, or, while an entry without one is what was read, with
// the text it was read from (see TSelectListItem::TAsRead), so the column keeps its name.
QString SelectItemText(const TSelect &select, const TSelectListItem &item)
{
    const QString text = ExpressionText(item.Expression, &select);
    if (!item.Alias.isEmpty())
        return text + QStringLiteral(" AS ") + SQLQuoteName(item.Alias);
    const TSelectListItem::TAsRead &read = item.AsRead;
    if (read.Written.isEmpty() || read.Written != text)
        return text; // made or changed here: named by what is written now
    if (read.EmptyAlias)
        return text + QStringLiteral(" AS ''");
    if (read.Text.isEmpty())
        return text;
    if (!read.BareColumn || BareNameIsUnique(select, item.Expression.Column))
        return read.Text;
    // Another table has a column of that name now: the qualified text keeps the column, an alias
    // the name (the server cuts names at 256 characters).
    return text + QStringLiteral(" AS ") + SQLQuoteName(read.Text.left(256));
}

} // namespace

QString WriteSelect(const TSelect &select, const QString &lineBreak, const QString &indent)
{
    const QString separator = IfEmpty(lineBreak, QStringLiteral(" "));

    QString fromText;
    for (int i = 0; i < select.FromList.Count(); ++i) {
        const TFromListItem *entry = select.FromList[i];
        const TDataTable *table = entry->Table;
        const QString tablePart = table->Kind == TDataTable::KindDerived
                                      ? QLatin1Char('(') + table->Name + QLatin1Char(')')
                                      : SQLQuoteName(table->Name);
        QString name = JoinNonEmpty({table->Kind == TDataTable::KindDerived ? QString() : OwnerPart(table, &select),
                                     tablePart},
                                    QStringLiteral("."));
        if (!entry->Alias.isEmpty())
            name += QLatin1Char(' ') + SQLQuoteName(entry->Alias);
        if (!entry->IndexHints.isEmpty())
            name += QLatin1Char(' ') + entry->IndexHints;
        if (!entry->UsingColumns.isEmpty()) {
            QStringList names;
            for (const QString &column : entry->UsingColumns)
                names << SQLQuoteName(column);
            name += QStringLiteral(" USING (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        if (entry->OnCriterion)
            name += QStringLiteral(" ON ") +
                    CriterionText(entry->OnCriterion.get(), &select, true, true, false, QString(), QString(), QString());
        if (i > 0)
            fromText += (entry->JoinKeywords.isEmpty() ? QStringLiteral(",") : JoinKeywordText(entry->JoinKeywords)) +
                        separator;
        fromText += indent + name;
    }
    if (fromText.isEmpty() && select.FromDual)
        fromText = indent + QStringLiteral("DUAL");
    if (fromText.isEmpty())
        return QString();

    QStringList headParts{QStringLiteral("SELECT")};
    if (select.Distinct)
        headParts << QStringLiteral("DISTINCT");
    headParts << select.Modifiers;
    const QString head = headParts.join(QLatin1Char(' '));

    QStringList items;
    for (const auto &item : select.SelectList)
        items << indent + SelectItemText(select, *item);
    const QString selectText = items.isEmpty() ? indent + QStringLiteral("*") : items.join(QLatin1Char(',') + separator);

    const QString whereText =
        ConditionClause(QStringLiteral("WHERE"), select.Where.get(), select, true, false, separator, lineBreak, indent);

    QString groupText;
    if (!select.GroupBy.IsEmpty()) {
        QStringList groups;
        for (const auto &expression : select.GroupBy)
            groups << indent + ExpressionText(*expression, &select);
        groupText = QStringLiteral("GROUP BY") + separator + groups.join(QLatin1Char(',') + separator);
    }
    // HAVING stands also without GROUP BY: conditions entered for groups are never dropped.
    const QString havingText = ConditionClause(QStringLiteral("HAVING"), select.Having.get(), select, false, true,
                                               separator, lineBreak, indent);

    QStringList orders;
    for (const auto &entry : select.OrderBy) {
        QString text;
        if (const TSelectListItem *item = entry->SelectItem) {
            if (!item->Alias.isEmpty() && AliasIsUnique(select, item))
                text = SQLQuoteName(item->Alias);
            else if (!item->Alias.isEmpty() || !item->Expression.Column || !item->Expression.Aggregate.isEmpty())
                text = PositionNumber(select, item) > 0 ? QString::number(PositionNumber(select, item))
                       // the position cannot be counted: the entry as it was written, by its alias
                       : entry->Expression.Text.compare(item->Alias, Qt::CaseInsensitive) == 0
                           ? SQLQuoteName(item->Alias)
                           : ExpressionText(entry->Expression, &select);
            else if (entry->Expression.Column == item->Expression.Column &&
                     entry->Expression.FromItem == item->Expression.FromItem)
                text = ExpressionText(entry->Expression, &select); // the column as spelt here
            else
                text = ExpressionText(item->Expression, &select);
        } else {
            text = ExpressionText(entry->Expression, &select);
        }
        if (entry->Descending)
            text += QStringLiteral(" DESC");
        orders << indent + text;
    }
    const QString orderText =
        orders.isEmpty() ? QString() : QStringLiteral("ORDER BY") + separator + orders.join(QLatin1Char(',') + separator);

    QString limitText;
    if (!select.LimitCount.isEmpty()) {
        if (select.LimitOffset.isEmpty())
            limitText = select.LimitCount;
        else if (select.LimitWithComma)
            limitText = select.LimitOffset + QStringLiteral(", ") + select.LimitCount;
        else
            limitText = select.LimitCount + QStringLiteral(" OFFSET ") + select.LimitOffset;
        limitText = QStringLiteral("LIMIT") + separator + indent + limitText;
    }

    return JoinNonEmpty({head, selectText, QStringLiteral("FROM"), fromText, whereText, groupText, havingText, orderText,
                         limitText, select.Locking},
                        separator);
}

// Defined with the writer, so that the model does not depend on it.
QString TSelect::GetSQL() const
{
    return WriteSelect(*this, QStringLiteral("\r\n"), QStringLiteral("  "));
}
