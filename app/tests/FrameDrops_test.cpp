// Drops on a document's editor: colours from a colour picker by drop point and Ctrl, and blocks
// from the main window's panels.
#include "ShellTestSupport.h"

#include "FrameDrops.h"

#include "vxGutter.h"
#include "vxLineNumbers.h"
#include "vxTextMargins.h"

#include "vxSyntAnalClient.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntToken.h"

#include "TFont.h"

#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>

using namespace shelltest;

namespace {

// Writes the value with its lowest byte first: 0x123456 becomes 56 34 12 00. Sizes other than 4
// serve to build payloads of the wrong length: a shorter one is cut off, a longer one starts again
// with the first byte.
QByteArray ColourBytes(quint32 Value, int Size = 4)
{
    QByteArray bytes;
    for (int i = 0; i < Size; ++i)
        bytes.append(char((Value >> (8 * (i % 4))) & 0xFF));
    return bytes;
}

// Drags Data onto the editor's viewport at Pt and drops it there; true when the drop was taken.
bool DropOn(TCustomSyntaxMemo *Memo, QMimeData *Data, QPoint Pt, bool Ctrl)
{
    const Qt::KeyboardModifiers modifiers = Ctrl ? Qt::ControlModifier : Qt::NoModifier;
    QDragEnterEvent enter(Pt, Qt::CopyAction, Data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(Memo->viewport(), &enter);
    // In a real drag, a widget that refuses the enter event gets no drop, so none is sent here
    // either.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(Pt), Qt::CopyAction, Data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(Memo->viewport(), &drop);
    return drop.isAccepted();
}

// A point inside the character at Offset, a little right of and below its caret position.
QPoint AtOffset(TCustomSyntaxMemo *Memo, int Offset)
{
    return Memo->CaretPosToPixel(Memo->PosToCaret(Offset)) + QPoint(2, 3);
}

// Every colour a drop may change, in one comparable list.
struct TColours {
    // Comparing all nine at once shows not only that the right colour changed but also that the
    // other eight did not.
    TColor Band0, Band1, Gutter, LineNumbers, Margin, Background, Font, KeywordBg, KeywordFont;
    bool operator==(const TColours &) const = default;
};

} // namespace

TEST(FrameDrops, AColourAppliesToWhatLiesUnderTheDropPoint)
{
    Shell shell;
    const QString file = shell.WorkFile(QStringLiteral("a.php"));
    const QString second = shell.WorkFile(QStringLiteral("b.php"));
    WriteBytes(file, "<?php echo 1; ?>\n");
    WriteBytes(second, "<?php echo 2; ?>\n");
    // The second file is opened first and stays open beside the one under test. It serves at the
    // end to show that both share the lexer's style.
    shell.Start({second});
    TEditorFrame *other = shell.Active();
    TEditorFrame *frame = shell.Main->OpenFile(file);
    TCustomSyntaxMemo *memo = frame->EditorMaster;
    ASSERT_NE(memo->GetClientAnalyzer(), nullptr);
    // The margin must be visible to be a target for drops.
    memo->SetShowRightMargin(true);
    // One band with a colour and one without: the first takes a dropped colour itself, while a
    // drop on the second goes to the gutter as a whole.
    memo->Gutter()->Bands()->Items(0)->SetColor(clYellow);
    memo->Gutter()->Bands()->Items(1)->SetColor(clNone);
    QApplication::processEvents();

    TClientSyntAnalyzer *client = memo->GetClientAnalyzer();
    // In "<?php echo 1; ?>" the word echo starts at 6, so 7 lies inside it.
    const int keyword = client->TokenAtPos(7); // "echo"
    ASSERT_GE(keyword, 0);
    TSyntaxFormat *keywordStyle = client->GetTokens(keyword)->GetStyle();
    ASSERT_NE(keywordStyle, nullptr);
    // The start of the first token without a style, or -1 when every token has one, in which case
    // the check near the end is skipped.
    int unstyled = -1;
    for (int i = 0; i < client->GetTokenCount() && unstyled < 0; ++i)
        if (!client->GetTokens(i)->GetStyle())
            unstyled = client->GetTokens(i)->StartPos;

    // Reads the live values on each call, so the same function gives the state before and after a
    // drop.
    const auto colours = [&] {
        return TColours{memo->Gutter()->Bands()->Items(0)->Color(), memo->Gutter()->Bands()->Items(1)->Color(),
                        memo->Gutter()->Color(), memo->LineNumbers()->Font()->Color(), memo->RightMarginColor(),
                        memo->Color(), memo->Font()->Color(), keywordStyle->BgColor(), keywordStyle->Font()->Color()};
    };
    int band0Left = 0, band0Right = 0, band1Left = 0, band1Right = 0;
    memo->Gutter()->GetBandBounds(0, band0Left, band0Right);
    memo->Gutter()->GetBandBounds(1, band1Left, band1Right);
    const int y = AtOffset(memo, 0).y();
    // The margin cases below drop 2 pixels to either side of this line, so a near miss must count
    // as a hit. 40 pixels to the left is away from the margin but still beyond the short text.
    const int marginX = memo->TextMarginX(memo->TextMargins()->Items(0));
    const TColor c = TColor(0x123456);

    struct Case {
        const char *Name;
        QPoint Pt;
        bool Ctrl;
        std::function<void(TColours &)> Change; // what the drop must change
    };
    // A plain drop sets a background and Ctrl sets a font colour: line numbers over the gutter,
    // the token's style over a keyword, the editor's font elsewhere. The margin has a single
    // colour, so Ctrl makes no difference there.
    const Case cases[] = {
        {"band with a colour", {(band0Left + band0Right) / 2, y}, false, [&](TColours &k) { k.Band0 = c; }},
        {"band with a colour, Ctrl", {(band0Left + band0Right) / 2, y}, true, [&](TColours &k) { k.LineNumbers = c; }},
        {"band without a colour", {(band1Left + band1Right) / 2, y}, false, [&](TColours &k) { k.Gutter = c; }},
        {"right margin", {marginX + 2, y}, false, [&](TColours &k) { k.Margin = c; }},
        {"right margin, Ctrl", {marginX - 2, y}, true, [&](TColours &k) { k.Margin = c; }},
        {"keyword", AtOffset(memo, 7), false, [&](TColours &k) { k.KeywordBg = c; }},
        {"keyword, Ctrl", AtOffset(memo, 7), true, [&](TColours &k) { k.KeywordFont = c; }},
        {"beyond the text", {marginX - 40, y}, false, [&](TColours &k) { k.Background = c; }},
        {"beyond the text, Ctrl", {marginX - 40, y}, true, [&](TColours &k) { k.Font = c; }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        // Taken afresh for each case, because most changes stay in place and the next case starts
        // from them.
        TColours expected = colours();
        k.Change(expected);
        QMimeData data;
        data.setData(QLatin1String(kDragColorMime), ColourBytes(quint32(c)));
        EXPECT_TRUE(DropOn(memo, &data, k.Pt, k.Ctrl));
        EXPECT_EQ(colours(), expected);
        // Reset what changed to tell the next case apart.
        memo->Gutter()->Bands()->Items(0)->SetColor(clYellow);
    }

    // The keyword's style is the lexer's: the other document on it shows the same colours.
    TClientSyntAnalyzer *otherClient = other->EditorMaster->GetClientAnalyzer();
    ASSERT_NE(otherClient, nullptr);
    // The last keyword case set the font colour with Ctrl, and it shows in b.php although nothing
    // was dropped there.
    EXPECT_EQ(otherClient->GetTokens(otherClient->TokenAtPos(7))->GetStyle()->Font()->Color(), c);

    // A token without style, and payloads of the wrong size, change nothing.
    if (unstyled >= 0) {
        // The drop may be taken or refused; only the colours are compared.
        const TColours before = colours();
        QMimeData data;
        data.setData(QLatin1String(kDragColorMime), ColourBytes(0x0000FF));
        DropOn(memo, &data, AtOffset(memo, unstyled), false);
        EXPECT_EQ(colours(), before);
    }
    // One byte less and one byte more than the four that make up a colour.
    for (int size : {3, 5}) {
        SCOPED_TRACE(size);
        const TColours before = colours();
        QMimeData data;
        data.setData(QLatin1String(kDragColorMime), ColourBytes(0x00FF00, size));
        DropOn(memo, &data, QPoint(marginX - 40, y), false);
        EXPECT_EQ(colours(), before);
    }
    // Qt's own colour data is taken too.
    QMimeData qtColour;
    qtColour.setColorData(QColor(0x11, 0x22, 0x33));
    EXPECT_TRUE(DropOn(memo, &qtColour, QPoint(marginX - 40, y), false));
    // Red goes into the lowest byte and blue into the highest, so red 11, green 22 and blue 33
    // give 0x332211.
    EXPECT_EQ(memo->Color(), TColor(0x332211));
    EXPECT_TRUE(shell.Exit());
}

TEST(FrameDrops, PanelBlocksAreInsertedAtTheCaretAndShellListsInsertNothing)
{
    Shell shell;
    shell.Start();
    TCustomSyntaxMemo *memo = shell.Active()->EditorMaster;
    memo->SetText(QStringLiteral("ab"));
    // Puts the caret between a and b, so the result shows that the block goes in at the caret and
    // replaces nothing.
    memo->SetCaretOffset(1);
    auto *snippets = shell.Main->findChild<QListWidget *>(QStringLiteral("AdvCodeList2"));
    ASSERT_NE(snippets, nullptr);
    auto *item = new QListWidgetItem(QStringLiteral("for loop"), snippets);
    // The item's data holds the text to insert; its caption, "for loop", must not turn up in the
    // editor.
    item->setData(Qt::UserRole, QStringLiteral("for ($i = 0; $i < 10; $i++) {}"));
    snippets->setCurrentItem(item);
    EXPECT_TRUE(AcceptsPanelDrag(snippets));
    EXPECT_TRUE(DropFromPanel(*memo, snippets));
    EXPECT_EQ(memo->GetText(), QStringLiteral("afor ($i = 0; $i < 10; $i++) {}b"));

    auto *files = shell.Main->findChild<QListWidget *>(QStringLiteral("LMDShellList1"));
    ASSERT_NE(files, nullptr);
    new QListWidgetItem(QStringLiteral("x.php"), files);
    files->setCurrentRow(0);
    EXPECT_TRUE(AcceptsPanelDrag(files));
    // The drop counts as taken, yet the text stays the same: this list is accepted as a source but
    // adds nothing.
    EXPECT_TRUE(DropFromPanel(*memo, files));
    EXPECT_EQ(memo->GetText(), QStringLiteral("afor ($i = 0; $i < 10; $i++) {}b"));

    // Other widgets are not panels the editor takes drops from.
    EXPECT_FALSE(AcceptsPanelDrag(shell.Main->findChild<QWidget *>(QStringLiteral("lvtodo"))));
    // Inserting has modified the document, and the mark is cleared so that leaving has nothing
    // unsaved to ask about.
    shell.Active()->SetModified(false);
    EXPECT_TRUE(shell.Exit());
}
