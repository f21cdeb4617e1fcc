// Drag and drop on real editor controls: drops delivered as the synthetic events a drag sends,
// with crafted data, and drags from the control run by an executor that delivers the drop to a
// target widget, as the platform would.

#include "LayoutTestSupport.h"
#include "SyntMemoTestSupport.h"

#include "vxOleDrag.h"

#include "vxStrUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Runs editor controls through drops and drags without a real platform drag loop. A drop is three
// synthetic events sent straight to a viewport; a drag goes to an executor set on the source
// control, which either plays those same events on a target or just returns a chosen action. The
// fixture holds two editors inside a parent widget that takes URLs, so a drop the text should not
// receive can be seen arriving there. Text, selection, options and executor have to be set before
// StartOleDrag, because the tests read the outcome as soon as it returns.
template <class Signature, class Code>
TMethod Handler(Code &&Fn)
{
    // The caller names the Signature and the lambda is wrapped in a std::function of exactly that
    // type, so the event type decides what is stored, not the lambda's own type. std::forward
    // moves a temporary lambda in instead of copying it.
    return TMethod(QStringLiteral("Handler"), std::function<Signature>(std::forward<Code>(Fn)));
}

// Delivers enter, move and drop to Target at Pt, as the platform does; the action of an
// accepted drop, else IgnoreAction.
Qt::DropAction DeliverDrop(QWidget *Target, const QMimeData *Data, QPoint Pt, Qt::KeyboardModifiers Modifiers = {},
                           Qt::DropActions Actions = Qt::CopyAction | Qt::MoveAction)
{
    // The events hold Data by pointer, so it must live until the function returns. Pt is in
    // Target's own coordinates, which is why callers pass a viewport and a viewport pixel.
    QDragEnterEvent enter(Pt, Actions, Data, Qt::LeftButton, Modifiers);
    // sendEvent delivers before it returns, so the accepted flag can be read at once. A refused
    // enter or move ends the sequence, and the target then sees no drop.
    QApplication::sendEvent(Target, &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(Pt, Actions, Data, Qt::LeftButton, Modifiers);
    QApplication::sendEvent(Target, &move);
    if (!move.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(QPointF(Pt), Actions, Data, Qt::LeftButton, Modifiers);
    QApplication::sendEvent(Target, &drop);
    // dropAction is read after delivery, so an action the receiver chose itself is what gets
    // reported, even if it differs from the proposed one.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// A frame that takes file lists, as the application's editor frame does.
class FileFrame : public QWidget {
public:
    // Local paths in the order received; nothing here clears them between drops.
    QStringList Files;
    FileFrame() { setAcceptDrops(true); }

protected:
    // Data without URLs is refused here already, so a plain text drop can't end up in the frame
    // and hide a refusal by the editor.
    void dragEnterEvent(QDragEnterEvent *Event) override { Event->setAccepted(Event->mimeData()->hasUrls()); }
    void dragMoveEvent(QDragMoveEvent *Event) override { Event->setAccepted(Event->mimeData()->hasUrls()); }
    void dropEvent(QDropEvent *Event) override
    {
        for (const QUrl &url : Event->mimeData()->urls())
            Files << url.toLocalFile();
        // Accepting with the proposed action makes DeliverDrop return something other than
        // IgnoreAction.
        Event->acceptProposedAction();
    }
};

// WithApp is a base and not a member because bases are constructed before members: its setup is
// finished when Frame, a widget, is created.
class OleDrag : public memotest::WithApp, public ::testing::Test {
protected:
    FileFrame Frame;
    // Both editors are children of Frame, which deletes them. Frame has to stay declared above
    // them, since their initializers take its address.
    TSyntaxMemo *Memo = new TSyntaxMemo(&Frame);
    TSyntaxMemo *Other = new TSyntaxMemo(&Frame);

    OleDrag()
    {
        auto *layout = new QVBoxLayout(&Frame);
        layout->addWidget(Memo);
        layout->addWidget(Other);
        for (TSyntaxMemo *memo : {Memo, Other}) {
            layouttest::UseFixedMetrics(*memo);
            // The flags are added to the defaults. Without soDragText StartOleDrag refuses to run,
            // as the last test shows; the column cases need soEnableBlockSel.
            memo->SetOptions(memo->Options() | soDragText | soEnableBlockSel);
        }
        Frame.resize(400, 400);
        Frame.show();
        Memo->GetLines()->SetTextStr(QStringLiteral("alpha beta\ngamma delta\n"));
        Other->GetLines()->SetTextStr(QStringLiteral("one two\nthree\n"));
    }
    QString Text(TSyntaxMemo *M) const { return M->GetLines()->GetTextStr(); }
    // The pixel inside the cell of (Column, Line).
    QPoint At(TSyntaxMemo *M, int Column, int Line) { return M->CaretPosToPixel(QPoint(Column, Line)) + QPoint(1, 2); }
    // An executor that drops on Target at (Column, Line).
    TCustomSyntaxMemo::TDragExecutor DropOn(TSyntaxMemo *Target, int Column, int Line, Qt::KeyboardModifiers Modifiers = {})
    {
        // Target, position and modifiers are copied because the executor runs after DropOn has
        // returned. At is called only when the drag runs, so the pixel fits the text and layout of
        // that moment.
        return [=, this](QDrag &Drag) {
            return DeliverDrop(Target->viewport(), Drag.mimeData(), At(Target, Column, Line), Modifiers);
        };
    }
};

// ---- Drops ---------------------------------------------------------------------------------------

TEST_F(OleDrag, TextFromAnotherProgramLandsAtThePointer)
{
    QMimeData data;
    data.setText(QStringLiteral("XY"));
    EXPECT_EQ(DeliverDrop(Memo->viewport(), &data, At(Memo, 6, 1)), Qt::MoveAction);
    EXPECT_EQ(Text(Memo), QStringLiteral("alpha beta\ngamma XYdelta\n"));
    EXPECT_EQ(Memo->CaretPos(), QPoint(8, 1));
    Memo->Undo();
    EXPECT_EQ(Text(Memo), QStringLiteral("alpha beta\ngamma delta\n")) << "one undo step";

    // The text is inserted as before; Ctrl changes the reported action from move to copy.
    EXPECT_EQ(DeliverDrop(Memo->viewport(), &data, At(Memo, 0, 0), Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(Text(Memo), QStringLiteral("XYalpha beta\ngamma delta\n"));
}

TEST_F(OleDrag, ColumnBlocksReadOnlyAndHandlers)
{
    // Block type 2 inserts the lines as a column block.
    QMimeData block;
    block.setText(QStringLiteral("12\r\n34\r\n"));
    block.setData(QLatin1String(CF_BLOCKTYPE), QByteArray(1, '\2'));
    DeliverDrop(Memo->viewport(), &block, At(Memo, 1, 0));
    EXPECT_EQ(Text(Memo), QStringLiteral("a12lpha beta\ng34amma delta\n"));

    // A read-only control refuses.
    Memo->SetReadOnly(true);
    QMimeData data;
    data.setText(QStringLiteral("no"));
    // The refusal must show in the action too: a source told that a move succeeded could delete
    // its text.
    EXPECT_EQ(DeliverDrop(Memo->viewport(), &data, At(Memo, 0, 0)), Qt::IgnoreAction);
    EXPECT_EQ(Text(Memo), QStringLiteral("a12lpha beta\ng34amma delta\n"));
    Memo->SetReadOnly(false);

    // A handler that takes the drop stops the insert.
    int calls = 0;
    // The handler sets CopyAction although no modifier is held, where a plain text drop gave
    // MoveAction, so the returned action shows that Effect is passed back. One call means the
    // enter and move events don't raise the event.
    Memo->SetOnOleDrop(Handler<TvxOleDragEvent>(
        [&](TCustomSyntaxMemo *, const QMimeData *, Qt::KeyboardModifiers, QPoint, Qt::DropAction &Effect, bool &Handled) {
            ++calls;
            Effect = Qt::CopyAction;
            Handled = true;
        }));
    EXPECT_EQ(DeliverDrop(Memo->viewport(), &data, At(Memo, 0, 0)), Qt::CopyAction);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Text(Memo), QStringLiteral("a12lpha beta\ng34amma delta\n"));
}

TEST_F(OleDrag, AFileListGoesToTheFrameAndLeavesTheTextAlone)
{
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.php"))});
    // The drop is aimed at the editor's viewport, but Files is filled only by the frame's
    // dropEvent, so the path found there proves where the drop ended.
    EXPECT_NE(DeliverDrop(Memo->viewport(), &files, At(Memo, 2, 0)), Qt::IgnoreAction);
    EXPECT_EQ(Frame.Files, QStringList{QStringLiteral("/tmp/a.php")});
    EXPECT_EQ(Text(Memo), QStringLiteral("alpha beta\ngamma delta\n"));
}

// ---- Drags ----------------------------------------------------------------------------------------

TEST_F(OleDrag, WithinOneControl)
{
    const struct {
        int Column, Line;
        Qt::KeyboardModifiers Modifiers;
        bool Ole;
        const char *Text;
        bool Selection;
    } cases[] = {
        // Inside its own selection: nothing moves, the selection goes.
        {2, 0, {}, false, "alpha beta\ngamma delta\n", false},
        {2, 0, {}, true, "alpha beta\ngamma delta\n", false},
        // Elsewhere the text moves, with Ctrl it is copied; the source never deletes twice.
        {0, 1, {}, false, "beta\nalpha gamma delta\n", true},
        {0, 1, {}, true, "beta\nalpha gamma delta\n", true},
        {0, 1, Qt::ControlModifier, false, "alpha beta\nalpha gamma delta\n", true},
        {0, 1, Qt::ControlModifier, true, "alpha beta\nalpha gamma delta\n", true},
    };
    for (const auto &c : cases) {
        // Earlier cases alter the text, so it is put back before the offsets in SetSelection are
        // used.
        Memo->GetLines()->SetTextStr(QStringLiteral("alpha beta\ngamma delta\n"));
        Memo->SetDragTypeOLE(c.Ole);
        Memo->SetSelection(0, 6);
        Memo->SetDragExecutor(DropOn(Memo, c.Column, c.Line, c.Modifiers));
        // True is expected even for the drop inside the selection, where no text changes: the
        // result reports an accepted drop, not an edit.
        EXPECT_TRUE(Memo->StartOleDrag());
        EXPECT_EQ(Text(Memo), QLatin1String(c.Text)) << c.Column << "," << c.Line << " ole " << c.Ole;
        EXPECT_EQ(Memo->HasSelection(), c.Selection) << c.Column << "," << c.Line;
        EXPECT_FALSE(Memo->Dragging());
    }
}

TEST_F(OleDrag, ToAnotherControlOrProgram)
{
    // A marker the drag must not overwrite; it is compared after the drop.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    // Between two editors without the platform's rules: a copy, the source keeps its text, the
    // clipboard keeps what the user put there.
    Memo->SetSelection(0, 5);
    Memo->SetDragExecutor(DropOn(Other, 0, 1));
    EXPECT_TRUE(Memo->StartOleDrag());
    EXPECT_EQ(Text(Other), QStringLiteral("one two\nalphathree\n"));
    EXPECT_EQ(Text(Memo), QStringLiteral("alpha beta\ngamma delta\n"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

    // With the platform's rules a move elsewhere deletes the selection; a copy or OnlyCopy not.
    Memo->SetDragTypeOLE(true);
    // Result is what the executor claims the target did. No drop is delivered here, so any change
    // in the text is the source's own deletion: five characters go and " beta" stays.
    const struct {
        Qt::DropAction Result;
        bool OnlyCopy;
        const char *Text;
    } cases[] = {
        {Qt::MoveAction, false, " beta\ngamma delta\n"},
        {Qt::CopyAction, false, "alpha beta\ngamma delta\n"},
        {Qt::MoveAction, true, "alpha beta\ngamma delta\n"},
        {Qt::IgnoreAction, false, "alpha beta\ngamma delta\n"},
    };
    for (const auto &c : cases) {
        Memo->GetLines()->SetTextStr(QStringLiteral("alpha beta\ngamma delta\n"));
        Memo->SetSelection(0, 5);
        // The handler captures the loop's case by reference, which holds because StartOleDrag is
        // called within the same pass and the next pass sets a new handler.
        Memo->SetOnOleBeginDrag(Handler<TvxOleBeginDragText>(
            [&](TCustomSyntaxMemo *, QString &, bool &OnlyCopy) { OnlyCopy = c.OnlyCopy; }));
        Memo->SetDragExecutor([&](QDrag &) { return c.Result; });
        EXPECT_EQ(Memo->StartOleDrag(), c.Result != Qt::IgnoreAction);
        EXPECT_EQ(Text(Memo), QLatin1String(c.Text)) << int(c.Result) << " only copy " << c.OnlyCopy;
    }
}

TEST_F(OleDrag, WhatTheDragCarries)
{
    // Points into data that belongs to the drag, so after the drag it is only compared with null.
    // The contents are copied out while the executor runs.
    QMimeData *seen = nullptr;
    QByteArray text, block, rtf;
    bool ours = false;
    Memo->SetDragExecutor([&](QDrag &Drag) {
        seen = Drag.mimeData();
        ours = seen->hasFormat(QLatin1String(MimeEditorDrag));
        // The marker tells a drag with no text format from one that carries an empty text.
        text = seen->hasText() ? seen->text().toUtf8() : QByteArray("<none>");
        block = seen->data(QLatin1String(CF_BLOCKTYPE));
        rtf = seen->data(QStringLiteral("text/rtf"));
        // A copy leaves the source text in place, so the cases below can share it without a reset.
        return Qt::CopyAction;
    });
    // Without the OLE drag type only the editor's own format is present. With it there is text
    // plus a one-byte block type, 3 for the normal selection and 2 for the column one. The
    // rectangle gives "al" and "ga", each ending in CR LF.
    const struct {
        bool Ole, Column, Rtf;
        const char *Text, *Block;
        bool HasRtf;
    } cases[] = {
        {false, false, false, "<none>", "", false},
        {true, false, false, "alpha", "\3", false},
        {true, true, false, "al\r\nga\r\n", "\2", false},
        {true, false, true, "alpha", "\3", true},
    };
    for (const auto &c : cases) {
        Memo->SetDragTypeOLE(c.Ole);
        // The flag is set or cleared in every pass, so one case's setting can't leak into the
        // next.
        Memo->SetOptions(c.Rtf ? Memo->Options() | soCopyAsRTF : Memo->Options() & ~soCopyAsRTF);
        if (c.Column)
            Memo->SetSelRect(QRect(QPoint(0, 0), QPoint(2, 1)));
        else
            Memo->SetSelection(0, 5);
        Memo->StartOleDrag();
        EXPECT_TRUE(ours);
        EXPECT_EQ(text, QByteArray(c.Text));
        EXPECT_EQ(block, QByteArray(c.Block));
        EXPECT_EQ(!rtf.isEmpty(), c.HasRtf);
        if (c.HasRtf) {
            EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
        }
    }

    // The begin-drag handler changes what is dragged.
    Memo->SetDragTypeOLE(true);
    Memo->SetSelection(0, 5);
    Memo->SetOnOleBeginDrag(Handler<TvxOleBeginDragText>(
        [](TCustomSyntaxMemo *, QString &DragText, bool &) { DragText = QStringLiteral("changed"); }));
    Memo->StartOleDrag();
    EXPECT_EQ(text, QByteArray("changed"));

    // Nothing without soDragText.
    Memo->SetOptions(Memo->Options() & ~soDragText);
    // Earlier drags left a pointer here; cleared, it stays null only if the executor isn't run.
    seen = nullptr;
    EXPECT_FALSE(Memo->StartOleDrag());
    EXPECT_EQ(seen, nullptr);
}

} // namespace
