#pragma once
// The Selection and Joins grids as a user meets them: a grid offscreen on a statement read from
// the MariaDB test server, driven by clicks and keys, with scripted prompts; the written statement
// is run on the server.

#include "DrawGridEx.h"
#include "ScriptedPrompts.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QTest>

#include <memory>

template <class TGrid>
struct ModelGridFixture : ServerWidgetFixture {
    TScriptedPrompts Prompts;
    platform::TPromptsGuard PromptsGuard{Prompts};
    std::unique_ptr<TSelect> Select;
    QWidget Window;
    TDrawGridEx *View = new TDrawGridEx(&Window);
    std::unique_ptr<TGrid> Grid;

    ModelGridFixture()
    {
        TGrid::MakeShape(View);
        Grid = std::make_unique<TGrid>(View);
        Window.resize(600, 300);
        View->setGeometry(0, 0, 580, 280);
        Window.show();
        Window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
    }

    ~ModelGridFixture() override { EXPECT_EQ(Prompts.Problems(), QStringList()); }

    void Read(const QString &sql)
    {
        Grid->SetSelect(nullptr);
        Select = std::make_unique<TSelect>(&MetaData);
        ReadSelect(sql, *Select);
        Grid->SetSelect(Select.get());
    }

    QString SQL() const { return Select->GetSQL(); }

    platform::MySqlResult Run() { return Connection->Query(SQL()); }

    // The result's rows as "a|b" lines, sorted.
    QStringList Rows()
    {
        QStringList rows;
        for (const platform::MySqlRow &row : Run().Rows) {
            QStringList fields;
            for (const auto &field : row)
                fields << field.value_or(QStringLiteral("NULL"));
            rows << fields.join(QLatin1Char('|'));
        }
        rows.sort();
        return rows;
    }

    QPoint CellCenter(int col, int row) const { return View->CellRect(col, row).center(); }

    void Click(int col, int row) { QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, CellCenter(col, row)); }

    // Clicks a cell until its editor shows (the first click makes it current); null when the cell
    // cannot be edited.
    TInplaceEditList *Edit(int col, int row)
    {
        Click(col, row);
        if (!View->EditorMode())
            Click(col, row);
        return View->EditorMode() ? View->Editor() : nullptr;
    }

    // Types a text over a cell and commits it with Enter.
    void Type(int col, int row, const QString &text)
    {
        TInplaceEditList *editor = Edit(col, row);
        ASSERT_NE(editor, nullptr) << "no editor on " << col << ", " << row;
        editor->selectAll();
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Delete);
        else
            QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    QStringList OpenList(int col, int row)
    {
        TInplaceEditList *editor = Edit(col, row);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return {};
        QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(editor->ListVisible());
        const QStringList items = editor->ActiveList() ? Texts(editor->ActiveList()) : QStringList();
        QTest::keyClick(editor, Qt::Key_Escape);
        QTest::keyClick(editor, Qt::Key_Escape);
        return items;
    }

    // Opens a cell's list, picks the item with that text and takes it.
    void Pick(int col, int row, const QString &item)
    {
        TInplaceEditList *editor = Edit(col, row);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(editor->ListVisible());
        const int index = Texts(editor->ActiveList()).indexOf(item);
        ASSERT_GE(index, 0) << item.toStdString();
        editor->ActiveList()->setCurrentRow(index);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_FALSE(editor->ListVisible());
        QTest::keyClick(editor, Qt::Key_Escape);
    }
};
