#pragma once
// The real main window with the MySQL panel joined, offscreen, on a temporary profile, against
// the test run's MariaDB server; helpers that drive the connection box, the connection dialog and
// the schema tree as a user does.
#include "../../app/tests/ShellTestSupport.h"

#include "MariaDbTestServer.h"

#include "ItemFiles.h"
#include "MarkupInstall.h"
#include "MysqlInstall.h"
#include "MysqlPanel.h"
#include "SchemaTree.h"
#include "frmmysql.h"

#include "IniFile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace mysqltest {

// What the dialog's fields are set to; the fixture's user on the shop database by default.
struct TConnectionFields {
    QString Name = QStringLiteral("shop");
    QString User = QLatin1String(mariadbtest::kPanelUser);
    QString Password = QLatin1String(mariadbtest::kPanelPassword);
    QString Server = QStringLiteral("127.0.0.1");
    QString Port = QString::number(mariadbtest::ServerPort());
    QString Database = QLatin1String(mariadbtest::kShopDatabase);
};

struct MysqlShell : shelltest::Shell {
    MysqlShell()
    {
        Installs.push_back(MarkupInstall());
        Installs.push_back(MysqlInstall());
        Start();
        Main->ShowToolPage(2);
        QApplication::processEvents();
    }

    TMysqlPanel *Panel() const { return MysqlPanelOf(*Main); }
    TSchemaTree *Tree() const { return Panel()->Tree(); }

    static void TypeInto(QLineEdit *Edit, const QString &Text)
    {
        Edit->selectAll();
        Edit->del();
        QTest::keyClicks(Edit, Text);
    }
    static void TypeInto(QComboBox *Box, const QString &Text) { TypeInto(Box->lineEdit(), Text); }
    static void Fill(TfrmSQL &Dialog, const TConnectionFields &Fields)
    {
        TypeInto(Dialog.edName, Fields.Name);
        TypeInto(Dialog.edUsername, Fields.User);
        TypeInto(Dialog.edPassword, Fields.Password);
        TypeInto(Dialog.edServer, Fields.Server);
        TypeInto(Dialog.edPort, Fields.Port);
        TypeInto(Dialog.edDatabase, Fields.Database);
    }

    // The next connection dialog answers: Act drives it (may be null), then Button is clicked.
    void AnswerDialog(std::function<void(TfrmSQL &)> Act, const char *Button)
    {
        Prompts.Add(TScriptedAnswer::Act([Act, Button](QObject *Object) -> TModalResult {
            auto *dialog = qobject_cast<TfrmSQL *>(Object);
            if (!dialog)
                return mrCancel;
            dialog->show();
            if (Act)
                Act(*dialog);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QLatin1String(Button)), Qt::LeftButton);
            return dialog->result() == 0 ? mrCancel : TModalResult(dialog->result());
        }));
    }
    // New Connection confirmed with these fields.
    void NewConnection(const TConnectionFields &Fields = {})
    {
        AnswerDialog([Fields](TfrmSQL &Dialog) { Fill(Dialog, Fields); }, "btConnect");
        Trigger("sqlnew");
    }
    // The user picks connection Index in the box.
    void Choose(int Index)
    {
        QComboBox *box = Main->cbsql;
        box->setCurrentIndex(Index);
        emit box->activated(Index);
        QApplication::processEvents();
    }

    bool ActionEnabled(const char *Name) const
    {
        Main->updateActions();
        return Main->Action(QLatin1String(Name))->isEnabled();
    }

    // The tree as lines "table: column, column".
    QStringList TreeLines() const
    {
        QStringList lines;
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *table = Tree()->topLevelItem(i);
            QStringList columns;
            for (int j = 0; j < table->childCount(); ++j)
                columns << table->child(j)->text(0);
            lines << table->text(0) + QStringLiteral(": ") + columns.join(QStringLiteral(", "));
        }
        return lines;
    }
    QTreeWidgetItem *Node(const QString &Table, const QString &Column = QString()) const
    {
        const auto found = Tree()->findItems(Table, Qt::MatchExactly);
        if (found.isEmpty())
            return nullptr;
        if (Column.isEmpty())
            return found.first();
        for (int j = 0; j < found.first()->childCount(); ++j)
            if (found.first()->child(j)->text(0) == Column)
                return found.first()->child(j);
        return nullptr;
    }

    // mysql.ini as it is on disk: raw, and read back with the program's pass phrase.
    QByteArray StoredFile() const { return shelltest::ReadBytes(ProfileFile(QStringLiteral("mysql.ini"))); }
    std::vector<TFTPSiteInfo7> StoredConnections() const
    {
        TMemIniFile ini(ProfileFile(QStringLiteral("mysql.ini")));
        TFTPSiteList<TFTPSiteInfo7> list;
        itemfiles::ReadMysqlConnections(ini, list, Main->ItemPassPhrase());
        std::vector<TFTPSiteInfo7> records;
        for (int i = 0; i < list.GetCount(); ++i)
            records.push_back(*list.GetItem(i));
        return records;
    }
    QString ProblemText() const { return Prompts.Problems().join(u'\n'); }
};

// The fixture's shop database as the tree shows it.
inline QStringList ShopTree()
{
    return {QStringLiteral("customer_cities: name, city"),
            QStringLiteral("customers: id, name, city"),
            QStringLiteral("group: id, order, label"),
            QStringLiteral("log: logged, message"),
            QStringLiteral("numbers: n, word"),
            QStringLiteral("order lines: order_id, line no, product, qty")};
}

} // namespace mysqltest
