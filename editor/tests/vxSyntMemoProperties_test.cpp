// The control as forms and the property manager see it: published names, sets, defaults,
// streaming, and the views of the right margin.

#include "SyntMemoTestSupport.h"

#include "ComponentReader.h"
#include "ComponentWriter.h"
#include "PublishedProperties.h"

#include <QMetaEnum>

#include <gtest/gtest.h>

namespace {

// Looks at the memo through its meta-object and through the component text: which properties are
// published and in what order, which bits the set members hold, which defaults a new control has,
// and what is written and read back. PublishedNames and EnumKeys turn meta-object data into plain
// lists so that a whole order is compared at once. The later tests call setters that must
// redirect, ignore or refuse a value and read the state afterwards. A test that needs a control
// builds its own, so no state passes between them.
class SyntMemoProperties : public ::testing::Test {
protected:
    // Qt needs the application object before a widget is constructed, and the tests construct
    // theirs in their bodies.
    void SetUp() override { memotest::App(); }
};

QStringList PublishedNames(const QMetaObject *Class)
{
    QStringList names;
    // Starting at PublishedBegin leaves out the properties that come from the widget base, and the
    // index order is the order of declaration.
    for (int i = platform::PublishedBegin(Class); i < Class->propertyCount(); ++i)
        names << QLatin1String(Class->property(i).name());
    return names;
}

// The comparison is by position, so a property moved or inserted in the control must be moved or
// inserted at the same place here.
const QStringList kPublished = {
    // Declared by the control.
    "Lines", "SyntaxAnalyzer", "TextSource", "TabList", "NonPrinted", "LineNumbers", "Gutter", "HintProps",
    "KeyMapping", "UserRanges", "UserStyles", "Animation", "ReplaceMode", "UndoLimit", "TabMode", "Cursor",
    "ScrollBars", "TextMargin", "BlockIndent", "CollapseLevel", "StaplePen", "StapleOffset", "WordWrap",
    "IncSearchBack", "IncSearchIgnoreCase", "FlatScrollBars", "CollapseBreakColor", "CollapseStyle",
    "DefaultStyles", "LineStateDisplay", "DefaultPopup", "SyncEditing", "DisableFolding", "MonoFontMode",
    "BackGround", "DragTypeOLE", "LineSpacing", "LineSpacingBefore", "LineSpacingAfter", "Options", "OptionsEx",
    "SaveState", "BorderStyle", "CharCase", "ReadOnly", "DoubleBuffered", "MultiLine", "Charset", "KeyQueue",
    "Zoom", "HorzRuler", "TextMargins", "Caret", "ShowRightMargin", "RightMarginColor", "RightMargin",
    // Inherited ones with a meaning here.
    "Color", "Ctl3D", "Enabled", "Font", "PopupMenu", "ShowHint", "TabStop", "Visible", "About",
    // Events of the control.
    "OnCaretPosChanged", "OnGetGutterImage", "OnLineHighLight", "OnGutterClick", "OnGetTokenHint", "OnInsertChar",
    "OnChange", "OnGetLineNumberStr", "OnDrawToken", "OnBeforeLineDraw", "OnAfterLineDraw", "OnSetBookmark",
    "OnAnimate", "OnIncSearchChange", "OnTextChanged", "OnGetStyleEntry", "OnMouseEnter", "OnMouseLeave",
    "OnFinishAnalysis", "OnGetMouseSelMode", "OnCanSyncEdit", "OnExecuteCommand", "OnSelectionChanged",
    "OnDeleteBookmark", "OnScroll", "OnOleDragEnter", "OnOleDragOver", "OnOleDrop", "OnOleGiveFeedback",
    "OnOleBeginDrag", "OnCheckChar", "OnGetLineStyle", "OnZoom", "OnModifiedChanged", "OnBeforeInsert",
    "OnBeforeDelete", "OnEnableCommand", "OnBeforeDrawStaple",
    // Events of the widget.
    "OnClick", "OnContextPopup", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
    "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnMouseWheel",
    "OnMouseWheelDown", "OnMouseWheelUp", "OnResize", "OnStartDrag"};

QStringList EnumKeys(const QMetaEnum &Enum, QList<quint32> *Values = nullptr)
{
    QStringList keys;
    for (int i = 0; i < Enum.keyCount(); ++i) {
        keys << QLatin1String(Enum.key(i));
        // When asked for, the values are appended in step with the keys. They are unsigned because
        // a member at bit 31 would be negative as an int.
        if (Values)
            Values->append(quint32(Enum.value(i)));
    }
    return keys;
}

TEST_F(SyntMemoProperties, PublishesTheNamesInOrderAndNothingOfTheWidget)
{
    EXPECT_EQ(PublishedNames(&TSyntaxMemo::staticMetaObject), kPublished);
    // The check returns its complaints as a list, so an empty list passes and a filled one is
    // printed.
    EXPECT_TRUE(platform::CheckPublishedProperties(&TSyntaxMemo::staticMetaObject).isEmpty())
        << platform::CheckPublishedProperties(&TSyntaxMemo::staticMetaObject).join(QLatin1Char('\n')).toStdString();
    for (const QMetaObject *sub :
         {&TGutter::staticMetaObject, &TCustomGutterObject::staticMetaObject, &TBookmark::staticMetaObject,
          &TLineNumbers::staticMetaObject, &TNonPrinted::staticMetaObject, &TvxHorzRuler::staticMetaObject,
          &TvxTextMargin::staticMetaObject, &TUserRange::staticMetaObject, &TUserRanges::staticMetaObject,
          &THintProps::staticMetaObject, &TTabList::staticMetaObject, &TLineStateDisplay::staticMetaObject})
        EXPECT_TRUE(platform::CheckPublishedProperties(sub).isEmpty()) << sub->className();
}

TEST_F(SyntMemoProperties, SetMembersStandAtTheirBits)
{
    // The place in the list is the bit: soOverwriteBlocks is bit 0 and soUnindentKeepAlign, the
    // 32nd, is bit 31. A member inserted in the middle would shift the bits of those after it.
    const QStringList options = {
        "soOverwriteBlocks", "soPersistentBlocks", "soEnableBlockSel", "soDoubleClickLine", "soKeepCaretInText",
        "soCopyAsRTF", "soHideSelection", "soHideDynamic", "soAutoIndentMode", "soBackUnindent", "soGroupUndo",
        "soGroupRedo", "soFixedLineHeight", "soDragText", "soCallapseEmptyLines", "soAutoSelect",
        "soKeepTrailingBlanks", "soFloatMarkers", "soUndoAfterSave", "soDisableSelection", "soAlwaysShowCaret",
        "soDrawCurLineFocus", "soHideCursorOnType", "soScrollLastLine", "soGreedySelect", "soKeepSelMode",
        "soSmartCaret", "soBreakOnRightMargin", "soOptimalFill", "soFixedColumnMove", "soVariableHorzScrollBar",
        "soUnindentKeepAlign"};
    const QStringList optionsEx = {"soSmartPaste", "soUseCaseFormat", "soAutoFormat", "soKeepSearchMarks",
                                   "soExtractAnsiParts", "soCorrectNonPrinted", "soVirtualCaretPos",
                                   "soUnlimitedCaretPos", "soNormalSelToLineEnd", "soRightClickMoveCaret",
                                   "soDisableAutoClose"};
    const QStringList saveState = {"ssoAutoSave", "ssoAutoLoad", "ssoCaretPos", "ssoSelection", "ssoUserRanges",
                                   "ssoWordWrap", "ssoNonPrinted", "ssoDisableFolding", "ssoScrollPos",
                                   "ssoMarkers", "ssoBookmarks"};
    struct Set {
        const char *Property;
        const QStringList *Members;
    } sets[] = {{"Options", &options}, {"OptionsEx", &optionsEx}, {"SaveState", &saveState}};
    for (const Set &set : sets) {
        const QMetaObject &cls = TSyntaxMemo::staticMetaObject;
        const QMetaProperty property = cls.property(cls.indexOfProperty(set.Property));
        // Without a flag type there is no enumerator worth reading, so the test ends here instead
        // of comparing an empty list.
        ASSERT_TRUE(property.isFlagType()) << set.Property;
        QList<quint32> values;
        EXPECT_EQ(EnumKeys(property.enumerator(), &values), *set.Members) << set.Property;
        for (int bit = 0; bit < values.size(); ++bit)
            EXPECT_EQ(values[bit], 1u << bit) << set.Property << " member " << bit;
    }
}

TEST_F(SyntMemoProperties, ANewControlHasTheDeclaredDefaultsAndWritesNoneOfThem)
{
    TSyntaxMemo memo;
    memo.setObjectName(QStringLiteral("SyntaxMemo1"));
    // Read with the member order above, 0x8027C5 is bits 0, 2, 6 to 10, 13 and 23, so
    // soOverwriteBlocks, soEnableBlockSel, soHideSelection, soHideDynamic, soAutoIndentMode,
    // soBackUnindent, soGroupUndo, soDragText and soScrollLastLine are on.
    EXPECT_EQ(quint32(memo.Options().toInt()), 0x8027C5u);
    // Bits 0, 5 and 9: soSmartPaste, soCorrectNonPrinted and soRightClickMoveCaret. Virtual caret
    // positions, bit 6, start switched off.
    EXPECT_EQ(quint32(memo.OptionsEx().toInt()), 0x221u);
    EXPECT_EQ(memo.SaveState().toInt(), 0);
    EXPECT_EQ(memo.TabList()->AsString(), QStringLiteral("4"));
    EXPECT_EQ(memo.Font()->Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(memo.Font()->Size(), 10);
    EXPECT_EQ(memo.StaplePen()->Color(), clGray);
    EXPECT_EQ(memo.TextMargins()->Count(), 1);
    EXPECT_EQ(memo.RightMarginColor(), clSilver);
    EXPECT_EQ(memo.HintProps()->Color(), TColor(0xC6FFFF));
    EXPECT_EQ(memo.About(), QStringLiteral("Version 2.60"));

    // Every property whose value equals its declared default stays out of the text; what is
    // written has no default (or differs from it).
    const QMetaObject *cls = memo.metaObject();
    for (int i = platform::PublishedBegin(cls); i < cls->propertyCount(); ++i) {
        const QMetaProperty property = cls->property(i);
        // Properties without a declared default give a null pointer here and are skipped, since
        // there is nothing to compare them with.
        if (platform::DeclaredDefault(cls, i)) {
            EXPECT_TRUE(platform::IsDefaultValue(&memo, property)) << property.name();
        }
    }
    const QString text = QString::fromLatin1(platform::WriteComponentText(&memo));
    for (const QString &line : text.split(QLatin1String("\r\n"))) {
        // The control's own lines; items of collections stand deeper.
        if (!line.startsWith(QLatin1String("  ")) || line.startsWith(QLatin1String("   ")))
            continue;
        // A line that begins with Font.Name is cut at the first blank and then at the first dot,
        // which leaves Font, the property that is published on the control itself.
        const QString name = line.trimmed().section(QLatin1Char(' '), 0, 0);
        const QString top = name.section(QLatin1Char('.'), 0, 0);
        const int index = platform::FindPublishedProperty(cls, top);
        ASSERT_GE(index, 0) << line.toStdString();
        EXPECT_EQ(platform::DeclaredDefault(cls, index), nullptr) << line.toStdString();
        // Only sub-object values without declared defaults (fonts, tab stops, the staple pen)
        // and the collections, which are always written.
        const bool collection = platform::KindOf(cls->property(index)) == platform::TPropertyKind::Collection;
        EXPECT_TRUE(name.contains(QLatin1Char('.')) || collection) << line.toStdString();
    }
    EXPECT_FALSE(text.contains(QLatin1String("Options"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("About"))) << text.toStdString();
    // This one search also rules out ShowRightMargin and RightMarginColor, whose names contain the
    // same letters. The values live in the first item of TextMargins.
    EXPECT_FALSE(text.contains(QLatin1String("RightMargin"))) << text.toStdString();
}

TEST_F(SyntMemoProperties, AnOptionsSetReadsBackAndWritesIdentically)
{
    TSyntaxMemo memo;
    memo.setObjectName(QStringLiteral("SyntaxMemo1"));
    // Each set line names the complete set: members missing from the brackets end up off, even
    // those that a new control has on, such as soAutoIndentMode.
    platform::ReadComponentText(&memo, "object SyntaxMemo1: TSyntaxMemo\n"
                                       "  Options = [soOverwriteBlocks, soEnableBlockSel]\n"
                                       "  OptionsEx = [soKeepSearchMarks, soDisableAutoClose]\n"
                                       "  TabMode = tmTabChar\n"
                                       "  Lines.Strings = (\n"
                                       "    'first'\n"
                                       "    'second')\n"
                                       "end\n");
    // Two strings come back with a line break after each, the last one included.
    EXPECT_EQ(memo.GetText(), QStringLiteral("first\r\nsecond\r\n"));
    EXPECT_EQ(memo.Options(), TSyntaxMemoOptions(soOverwriteBlocks | soEnableBlockSel));
    EXPECT_EQ(memo.OptionsEx(), TSyntaxMemoOptionsEx(soKeepSearchMarks | soDisableAutoClose));
    EXPECT_EQ(memo.TabMode(), tmTabChar);
    const QString text = QString::fromLatin1(platform::WriteComponentText(&memo));
    // The line breaks on both sides make the match cover a whole line with an indent of exactly
    // two blanks.
    EXPECT_TRUE(text.contains(QLatin1String("\r\n  Options = [soOverwriteBlocks, soEnableBlockSel]\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("\r\n  OptionsEx = [soKeepSearchMarks, soDisableAutoClose]\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("\r\n  TabMode = tmTabChar\r\n"))) << text.toStdString();

    // Written again through a second control, the text is the same.
    TSyntaxMemo copy;
    // The name is part of the written text, so both controls need the same one to compare equal.
    copy.setObjectName(QStringLiteral("SyntaxMemo1"));
    platform::ReadComponentText(&copy, text.toLatin1());
    EXPECT_EQ(QString::fromLatin1(platform::WriteComponentText(&copy)), text);
}

TEST_F(SyntMemoProperties, RightMarginViewsFollowTheFirstTextMargin)
{
    TSyntaxMemo memo;
    // The three right margin properties hold nothing of their own; they write to item 0 of
    // TextMargins, which a new control has.
    memo.SetRightMargin(100);
    memo.SetShowRightMargin(false);
    memo.SetRightMarginColor(clRed);
    EXPECT_EQ(memo.TextMargins()->Items(0)->Position(), 100);
    EXPECT_FALSE(memo.TextMargins()->Items(0)->Visible());
    EXPECT_EQ(memo.TextMargins()->Items(0)->Pen()->Color(), clRed);

    memo.TextMargins()->Clear();
    EXPECT_EQ(memo.RightMargin(), 0);
    EXPECT_EQ(memo.RightMarginColor(), clBlack);
    EXPECT_FALSE(memo.ShowRightMargin());
    // With the list empty the getters have answered 0, black and false, and the setters must
    // neither fail nor add a margin.
    memo.SetRightMargin(70);
    memo.SetShowRightMargin(true);
    memo.SetRightMarginColor(clBlue);
    EXPECT_EQ(memo.TextMargins()->Count(), 0);
    EXPECT_EQ(memo.RightMargin(), 0);
}

TEST_F(SyntMemoProperties, ZoomOutsideItsRangeAndAboutAreIgnored)
{
    TSyntaxMemo memo;
    int zooms = 0;
    memo.SetOnZoom(TMethod(QStringLiteral("Zoomed"), std::function<TMemoNotifyEvent>([&](TCustomSyntaxMemo *) { ++zooms; })));
    // Both limits are excluded: 10 and 1000 are refused like -5, while 11 and 999 are taken.
    // OnZoom fires just for the two accepted values, so the count is 2.
    for (int value : {10, 1000, -5})
        memo.SetZoom(value);
    EXPECT_EQ(memo.Zoom(), 100);
    memo.SetZoom(11);
    memo.SetZoom(999);
    EXPECT_EQ(memo.Zoom(), 999);
    EXPECT_EQ(zooms, 2);
    memo.SetAbout(QStringLiteral("Version 9"));
    EXPECT_EQ(memo.About(), QStringLiteral("Version 2.60"));
}

TEST_F(SyntMemoProperties, HintTimesMustBePositive)
{
    TSyntaxMemo memo;
    THintProps *hints = memo.HintProps();
    // The five setters share one signature, so pointers to them fit in one list and each is called
    // with 0, the first value outside the allowed range.
    for (auto setter : {&THintProps::SetDelayBefore, &THintProps::SetTimeCollapsed, &THintProps::SetTimeGutter,
                        &THintProps::SetTimeTokens, &THintProps::SetCollapsedLines}) {
        try {
            (hints->*setter)(0);
            // Reached only when the setter did not throw.
            ADD_FAILURE() << "0 accepted";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Time must be greater 0"));
        }
    }
    // A refused value must leave the old one standing, here the 500 and 20 of a new control.
    EXPECT_EQ(hints->DelayBefore(), 500);
    EXPECT_EQ(hints->CollapsedLines(), 20);
}

} // namespace
