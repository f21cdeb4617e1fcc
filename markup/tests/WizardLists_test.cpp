// The drop-down menu wizard's list of choices and the "..." browse buttons of the picture, link,
// Flash and embed wizards, driven with clicks; nested questions are answered by a script.
#include "../../editor/tests/SyntMemoTestSupport.h"

#include "DropDownWizard.h"
#include "FormWizardDialogs.h"
#include "MediaWizardDialogs.h"
#include "PictureBrowse.h"

#include "ScriptedPrompts.h"
#include "WizardBuildCases.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace wizardtest;

namespace {

// The script is declared before the guard that refers to it, and both before the dialog, so
// destruction runs the other way round and the dialog goes while the script still exists. The
// constructor shows the dialog at once because Select works out its click points from row
// rectangles, which need a laid-out view.
struct DropDown : memotest::WithApp {
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};
    TfrmFormdr Dialog{nullptr, nullptr};

    DropDown()
    {
        Dialog.show();
        QApplication::processEvents();
    }
    // The properties dialog's answer: Choice and Value typed over what it shows, then OK.
    void Answer(const char *Choice, const char *Value, bool Confirm = true)
    {
        // Only queues the answer; the lambda runs later, inside the Press that opens the dialog.
        // It captures the pointers Choice and Value, not the text behind them, so callers must
        // pass strings that outlive the call, as literals do.
        Prompts.Add(TScriptedAnswer::Act([=](QObject *object) -> TModalResult {
            auto *properties = qobject_cast<TfrmDrProp *>(object);
            EXPECT_NE(properties, nullptr);
            if (!properties)
                return mrCancel;
            properties->show();
            // Selecting first makes the typed keys replace the text on show instead of joining it.
            properties->Edit1->selectAll();
            QTest::keyClicks(properties->Edit1, S(Choice));
            properties->Edit2->selectAll();
            QTest::keyClicks(properties->Edit2, S(Value));
            QTest::mouseClick(Confirm ? properties->OKButton : properties->CancelButton, Qt::LeftButton);
            // The result comes from the button just clicked, not from the script, so the wiring of
            // OK and Cancel is tested too.
            return properties->result();
        }));
    }
    void Press(QPushButton *Button)
    {
        QTest::mouseClick(Button, Qt::LeftButton);
        QApplication::processEvents();
    }
    void Select(int Row)
    {
        QTreeWidgetItem *item = Dialog.lv->topLevelItem(Row);
        ASSERT_NE(item, nullptr);
        // The click goes to the viewport because visualItemRect gives viewport coordinates.
        QTest::mouseClick(Dialog.lv->viewport(), Qt::LeftButton, {}, Dialog.lv->visualItemRect(item).center());
        ASSERT_EQ(Dialog.lv->selectedItems().value(0), item);
    }
    // The rows as "value=choice".
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < Dialog.lv->topLevelItemCount(); ++i)
            rows << Dialog.lv->topLevelItem(i)->text(0) + QLatin1Char('=') + Dialog.lv->topLevelItem(i)->text(1);
        return rows;
    }
};

} // namespace

// One list is carried through the whole test, so each step starts from the rows the step before
// left behind. Button3 adds, Button4 modifies, Button5 removes, Button6 moves up and Button7 moves
// down.
TEST(DropDownList, AddModifyRemoveAndMoveKeepValueAndChoiceInTheirColumns)
{
    DropDown d;
    EXPECT_EQ(d.Dialog.lv->headerItem()->text(0), S("Value"));
    EXPECT_EQ(d.Dialog.lv->headerItem()->text(1), S("Choice"));

    // Modify and Remove with no row selected do nothing and ask nothing.
    d.Press(d.Dialog.Button4);
    d.Press(d.Dialog.Button5);
    EXPECT_TRUE(d.Prompts.Records().empty());

    // Answer takes the choice first, while Rows prints the value first: Netherlands with nl must
    // come out as nl=Netherlands, so swapped columns would show here.
    d.Answer("Netherlands", "nl");
    d.Press(d.Dialog.Button3);
    d.Answer("Belgium", "be");
    d.Press(d.Dialog.Button3);
    d.Answer("Ignored", "x", false);
    d.Press(d.Dialog.Button3);
    d.Answer("France", "fr");
    d.Press(d.Dialog.Button3);
    EXPECT_EQ(d.Rows(), (QStringList{S("nl=Netherlands"), S("be=Belgium"), S("fr=France")}));

    // Modify shows the selected row's texts and writes back what is typed.
    d.Select(1);
    QString shownChoice;
    QString shownValue;
    // Only Edit1 is changed, and mrOk is returned without a click, so the expected be=Belgique
    // also shows that the untouched value survives.
    d.Prompts.Add(TScriptedAnswer::Act([&](QObject *object) -> TModalResult {
        auto *properties = qobject_cast<TfrmDrProp *>(object);
        shownChoice = properties->Edit1->text();
        shownValue = properties->Edit2->text();
        properties->Edit1->setText(S("Belgique"));
        return mrOk;
    }));
    d.Press(d.Dialog.Button4);
    EXPECT_EQ(shownChoice, S("Belgium"));
    EXPECT_EQ(shownValue, S("be"));
    EXPECT_EQ(d.Rows(), (QStringList{S("nl=Netherlands"), S("be=Belgique"), S("fr=France")}));

    // Move Up at the top and Move Down at the bottom change nothing.
    d.Select(0);
    d.Press(d.Dialog.Button6);
    d.Select(2);
    d.Press(d.Dialog.Button7);
    EXPECT_EQ(d.Rows(), (QStringList{S("nl=Netherlands"), S("be=Belgique"), S("fr=France")}));

    // The selection travels with the moved row.
    d.Press(d.Dialog.Button6);
    // No row is selected again between the presses. France goes from row 2 to 1 and then to 0; had
    // the selection stayed on row 2, the second press would have moved Belgique up instead and
    // given nl, be, fr.
    d.Press(d.Dialog.Button6);
    EXPECT_EQ(d.Rows(), (QStringList{S("fr=France"), S("nl=Netherlands"), S("be=Belgique")}));
    d.Press(d.Dialog.Button7);
    EXPECT_EQ(d.Rows(), (QStringList{S("nl=Netherlands"), S("fr=France"), S("be=Belgique")}));

    d.Select(0);
    d.Press(d.Dialog.Button5);
    EXPECT_EQ(d.Rows(), (QStringList{S("fr=France"), S("be=Belgique")}));

    // The options submit the value and show the choice, in list order.
    EXPECT_EQ(BuildDropDown(d.Dialog.Fields()).Before,
              S("<select size=\"20\" height=\"1\">\r\n<option value=\"fr\">France</option>\r\n"
                "<option value=\"be\">Belgique</option>\r\n"));
    // Five answers were queued, four for Button3 and one for Button4; none left over means each of
    // them met its dialog.
    EXPECT_EQ(d.Prompts.Remaining(), 0u);
    EXPECT_TRUE(d.Prompts.Problems().isEmpty());
}

TEST(DropDownList, SwapListItemsRefusesRowsOutsideTheList)
{
    memotest::App();
    QTreeWidget list;
    list.setColumnCount(2);
    for (const char *row : {"a", "b"})
        (new QTreeWidgetItem(&list))->setText(0, S(row));
    // The cases share one list and depend on their order. From a, b the pair 0, 1 gives b, a; -1
    // and 2 lie outside a list of two and leave it alone; 1, 0 swaps back to a, b; in the last
    // pair both indexes are outside.
    const struct {
        int Index1, Index2, Result;
        const char *First;
    } cases[] = {{0, 1, 1, "b"}, {-1, 0, 0, "b"}, {0, 2, 0, "b"}, {1, 0, 1, "a"}, {2, -1, 0, "a"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Index1 << "," << c.Index2);
        EXPECT_EQ(SwapListItems(list, c.Index1, c.Index2), c.Result);
        EXPECT_EQ(list.topLevelItem(0)->text(0), S(c.First));
    }
}

namespace {

struct Browse : memotest::WithApp {
    QTemporaryDir Dir;
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};

    QString File(const char *Name) const { return Dir.filePath(S(Name)); }
    QString Picture()
    {
        // The sides differ so that a width written into the height box would be noticed.
        QImage image(37, 21, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString file = File("pic.png");
        EXPECT_TRUE(image.save(file));
        return file;
    }
    QString NotAPicture()
    {
        // The name ends like a picture's, so it is the content that makes the load fail.
        const QString file = File("x.png");
        QFile text(file);
        EXPECT_TRUE(text.open(QIODevice::WriteOnly));
        // The bytes reach the disk at the latest when text is destroyed on return, before a dialog
        // opens the file.
        text.write("just text\n");
        return file;
    }
};

// The widgets a picture browse touches, of either picture dialog.
struct TPictureDialog {
    const char *Name;
    std::function<std::unique_ptr<QDialog>()> Make;
};

// Wraps a dialog class in a factory, so one loop can run over both classes. The class needs a
// constructor that accepts two null pointers.
template <class TDialog>
TPictureDialog PictureDialog(const char *Name)
{
    return {Name, [] { return std::unique_ptr<QDialog>(new TDialog(nullptr, nullptr)); }};
}

} // namespace

// Each dialog goes through three browses in a row: a readable picture, an unreadable one and a
// cancel. The other two must leave in place what the first one wrote.
TEST(WizardBrowse, APictureFillsItsSizeAndPreviewAndAnUnreadableOneNothing)
{
    Browse b;
    const QString picture = b.Picture();
    const QString text = b.NotAPicture();
    for (const TPictureDialog &kind : {PictureDialog<TfrmImage>("image"), PictureDialog<TfrmFormim>("picture button")}) {
        SCOPED_TRACE(kind.Name);
        const std::unique_ptr<QDialog> dialog = kind.Make();
        dialog->show();
        auto *address = dialog->findChild<QLineEdit *>(S("edPicture"));
        auto *width = dialog->findChild<QLineEdit *>(S("edWidth"));
        auto *height = dialog->findChild<QLineEdit *>(S("edHeight"));
        auto *fullPath = dialog->findChild<QCheckBox *>(S("cbFullPath"));
        auto *browse = dialog->findChild<QPushButton *>(S("SpeedButton1"));
        auto *preview = dialog->findChild<QLabel *>(S("Image1"));
        ASSERT_TRUE(address && width && height && fullPath && browse && preview);

        b.Prompts.Add(TScriptedAnswer::Choose({picture}));
        QTest::mouseClick(browse, Qt::LeftButton);
        EXPECT_EQ(b.Prompts.Records().back().Request.Filter, S(kPictureFilter));
        EXPECT_EQ(width->text(), S("37"));
        EXPECT_EQ(height->text(), S("21"));
        EXPECT_EQ(address->text(), S("pic.png"));
        EXPECT_EQ(preview->pixmap().size(), QSize(37, 21));

        // Unreadable: nothing in the dialog changes, the address included.
        QTest::mouseClick(fullPath, Qt::LeftButton, {}, QPoint(4, fullPath->height() / 2));
        ASSERT_TRUE(fullPath->isChecked());
        b.Prompts.Add(TScriptedAnswer::Choose({text}));
        QTest::mouseClick(browse, Qt::LeftButton);
        EXPECT_EQ(address->text(), S("pic.png"));
        EXPECT_EQ(width->text(), S("37"));
        EXPECT_EQ(height->text(), S("21"));
        EXPECT_EQ(preview->pixmap().size(), QSize(37, 21));

        // Cancelled: nothing changes.
        b.Prompts.Add(TScriptedAnswer::Cancel());
        QTest::mouseClick(browse, Qt::LeftButton);
        EXPECT_EQ(address->text(), S("pic.png"));
    }
    // Message prompts are ruled out for both dialogs: the unreadable file is passed over without
    // telling the user.
    for (const TPromptRecord &record : b.Prompts.Records())
        EXPECT_NE(record.Kind, TPromptKind::Message);
    EXPECT_TRUE(b.Prompts.Problems().isEmpty());
}

TEST(WizardBrowse, LinkFlashAndEmbedWriteTheAddressWithTheirOwnFilters)
{
    Browse b;
    // File only builds a path, so neither sub nor m.swf exists on disk; these wizards take the
    // address without needing the file.
    const QString movie = b.File("sub/m.swf");
    struct {
        const char *Name;
        std::function<std::unique_ptr<QDialog>()> Make;
        const char *Filter;
    } kinds[] = {
        {"link", [] { return std::unique_ptr<QDialog>(new TfrmLink(nullptr, nullptr)); }, ""},
        {"flash", [] { return std::unique_ptr<QDialog>(new TfrmFlash(nullptr, nullptr)); }, "Flash (*.swf)|*.swf"},
        {"embed", [] { return std::unique_ptr<QDialog>(new TfrmEmbed(nullptr, nullptr)); }, "All files (*.*)|*.*"},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.Name);
        const std::unique_ptr<QDialog> dialog = kind.Make();
        dialog->show();
        auto *address = dialog->findChild<QLineEdit *>(S("edURL"));
        auto *fullPath = dialog->findChild<QCheckBox *>(S("cbFullPath"));
        auto *browse = dialog->findChild<QPushButton *>(S("SpeedButton1"));
        ASSERT_TRUE(address && fullPath && browse);
        b.Prompts.Add(TScriptedAnswer::Choose({movie}));
        QTest::mouseClick(browse, Qt::LeftButton);
        EXPECT_EQ(b.Prompts.Records().back().Request.Filter, S(kind.Filter));
        EXPECT_EQ(address->text(), S("m.swf"));
        fullPath->setChecked(true);
        b.Prompts.Add(TScriptedAnswer::Choose({movie}));
        QTest::mouseClick(browse, Qt::LeftButton);
        EXPECT_EQ(address->text(), movie);
    }
    // The link's prefix box is the user's: browsing leaves it alone.
    TfrmLink link(nullptr, nullptr);
    link.show();
    // Index 1 is the prefix checked below. The dialog is new and its full path box is not ticked,
    // so BuildLink joins that prefix to the bare m.swf.
    link.cbURLprefiks->setCurrentIndex(1);
    b.Prompts.Add(TScriptedAnswer::Choose({movie}));
    QTest::mouseClick(link.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(link.cbURLprefiks->currentText(), S("file://"));
    EXPECT_EQ(BuildLink(link.Fields()).Before, S("<a href=\"file://m.swf\">"));
    EXPECT_TRUE(b.Prompts.Problems().isEmpty());
}
