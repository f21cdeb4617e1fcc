/*
 * Keeps the SQL page's templates in one constant table, which TemplateTexts exposes as a read-only
 * view and FillTemplates copies, in table order, into an editor's template collection.
 */
#include "NelTemplates.h"

#include "vxSyntAnalTemplates.h"

#include <array>

namespace nelsql {

namespace {

// The size is written out: a twentieth row does not compile until 19 is raised, while a row too
// few leaves an entry of null pointers. The code of "if" makes three lines, the middle one empty.
constexpr std::array<TTemplateText, 19> Texts = {{
    {"b", "begin/end block", "BEGIN\n  |\nEND;"},
    {"del", "delete statement", "DELETE FROM | WHERE"},
    {"forl", "for-loop statement", "FOR | IN  ..  LOOP\n\nEND LOOP;"},
    {"func", "function declaration", "FUNCTION |() RETURN IS\nBEGIN\n\nEND;"},
    {"if", "if statement", "IF | THEN\n\nEND IF;"},
    {"ife", "if-else statement", "IF | THEN\n\nELSE\n\nEND IF;"},
    {"ins", "insert statement", "INSERT INTO | VALUES()"},
    {"loop", "loop statement", "LOOP\n\nEND LOOP;"},
    {"o", "order by clause", "ORDER BY"},
    {"pack", "package declaration", "CREATE OR REPLACE PACKAGE | IS\n\nEND;"},
    {"packb", "package body declaration", "CREATE OR REPLACE PACKAGE BODY | IS\n\nEND ;"},
    {"proc", "procedure declaration", "PROCEDURE |() IS\nBEGIN\n\nEND;"},
    {"s", "select statement", "SELECT | FROM"},
    {"s*", "select * statement", "SELECT * FROM |"},
    {"sw", "select-where statement", "SELECT * FROM | WHERE"},
    {"view", "create view statement", "CREATE VIEW |\n  AS SELECT * FROM  WHERE"},
    {"while", "while-loop statement", "WHILE | LOOP\n\nEND LOOP;"},
    {"table", "create table statement", "CREATE TABLE |()"},
    {"u", "update statement", "UPDATE | SET  WHERE"},
}};

} // namespace

// The span points into a table with static storage, so it stays valid as long as the program runs.
std::span<const TTemplateText> TemplateTexts() { return Texts; }

void FillTemplates(TCodeTemplates &Templates)
{
    Templates.BeginUpdate();
    // Clearing first lets a repeated call end with the same 19 templates instead of adding them
    // again.
    Templates.Clear();
    for (const TTemplateText &text : Texts) {
        TCodeTemplate *item = Templates.Add();
        item->SetName(QString::fromLatin1(text.Name));
        item->SetDescription(QString::fromLatin1(text.Description));
        item->Code()->SetText(QString::fromLatin1(text.Code));
    }
    Templates.EndUpdate();
}

} // namespace nelsql
