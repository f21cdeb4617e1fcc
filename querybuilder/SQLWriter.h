#pragma once
// Writing a query model back as laid-out SQL.
//
// The writer puts one clause keyword per line with indented items, qualifies every resolved column
// and puts a group or condition in parentheses wherever it binds more weakly than the operator it
// stands under. It writes in the dialect the statement carries (TSelect::Dialect).

#include "QueryStruct.h"

#include <QString>
#include <QStringList>

QString WriteSelect(const TSelect &select, const QString &lineBreak, const QString &indent);
QString ExpressionText(const TExpression &expression, const TSelect *select);
QString CriterionText(const TCriterion *criterion, const TSelect *select, bool allowNot, bool all,
                      bool parens, const QString &prefix, const QString &step, const QString &lineBreak);
QString JoinKeywordText(const TIntegerArray &codes);

QString IfEmpty(const QString &a, const QString &b);
QString IfThen(bool flag, const QString &a, const QString &b);
QString JoinNonEmpty(const QStringList &list, const QString &separator);
