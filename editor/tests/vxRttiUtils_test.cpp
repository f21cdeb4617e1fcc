// Property kinds, text forms and path resolution of the property utilities.
#include "vxRttiUtils.h"

#include "SyntMemoTestSupport.h"

#include "Collections.h"
#include "Components.h"
#include "TColor.h"
#include "TFont.h"

#include <QLocale>
#include <QWidget>
#include <gtest/gtest.h>

using namespace vxrtti;

namespace {

// An item with one int property, so that a path such as "Items[1].Value" has a property to end on.
class TRttiItem : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(int Value MEMBER FValue)
public:
    explicit TRttiItem(TCollection *Collection = nullptr) : TCollectionItem(Collection) {}
    int FValue = 0;
};

class TRttiSample : public TComponent {
    Q_OBJECT
public:
    enum TShade { shLight, shDark };
    Q_ENUM(TShade)
    enum TPart { ptA = 1, ptB = 2, ptC = 4 };
    Q_DECLARE_FLAGS(TParts, TPart)
    Q_FLAG(TParts)

private:
    Q_PROPERTY(int Small MEMBER FSmall)
    Q_PROPERTY(quint8 Byte MEMBER FByte)
    Q_PROPERTY(qint64 Wide MEMBER FWide)
    Q_PROPERTY(QChar Letter MEMBER FLetter)
    Q_PROPERTY(bool Flag MEMBER FFlag)
    Q_PROPERTY(TShade Shade MEMBER FShade)
    Q_PROPERTY(TParts Parts READ Parts WRITE SetParts)
    Q_PROPERTY(double Ratio MEMBER FRatio)
    Q_PROPERTY(QString Text MEMBER FText)
    Q_PROPERTY(QVariant Any MEMBER FAny)
    Q_PROPERTY(TColor Colour MEMBER FColour)
    Q_PROPERTY(TFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(TCollection *Items READ Items)
    Q_PROPERTY(QPoint Spot MEMBER FSpot)

public:
    // Two items are added so that index 1 is the last valid one and index 2 the first past the
    // end, which the path test relies on.
    explicit TRttiSample(QObject *Owner = nullptr)
        : TComponent(Owner), FFont(new TFont(this)), FItems(new TCollection(TCollection::ItemClassOf<TRttiItem>(), this))
    {
        FItems->Add();
        FItems->Add();
    }
    TParts Parts() const { return FParts; }
    void SetParts(TParts Value) { FParts = Value; }
    TFont *Font() const { return FFont; }
    // Copies the contents, as a holder of a font does.
    void SetFont(TFont *Value) { FFont->Assign(*Value); }
    TCollection *Items() const { return FItems; }

    int FSmall = 0;
    quint8 FByte = 0;
    qint64 FWide = 0;
    QChar FLetter;
    bool FFlag = false;
    TShade FShade = shLight;
    TParts FParts;
    double FRatio = 0;
    QString FText;
    QVariant FAny;
    TColor FColour = clBlack;
    QPoint FSpot;

private:
    TFont *FFont;
    TCollection *FItems;
};

// Looks the property up by name. The check is an EXPECT because a function that returns a value
// cannot use ASSERT; a wrong name is reported and the test goes on with an invalid property.
QMetaProperty Prop(const QObject &Obj, const char *Name)
{
    QMetaProperty prop;
    EXPECT_TRUE(FindProp(&Obj, QString::fromLatin1(Name), prop)) << Name;
    return prop;
}

TEST(RttiUtils, KindsOfPublishedTypes)
{
    TRttiSample s;
    // A few kinds are less than obvious: a bool counts as an enumeration, a colour as an integer,
    // and a QPoint as unknown. "tag" is not declared in TRttiSample, so it must be found among the
    // inherited properties.
    const struct {
        const char *Name;
        TTypeKind Kind;
    } rows[] = {
        {"Small", tkInteger}, {"Byte", tkInteger}, {"Wide", tkInt64}, {"Letter", tkChar}, {"Flag", tkEnumeration},
        {"Shade", tkEnumeration}, {"Parts", tkSet}, {"Ratio", tkFloat}, {"Text", tkString}, {"Any", tkVariant},
        {"Colour", tkInteger}, {"Font", tkClass}, {"Items", tkClass}, {"Spot", tkUnknown}, {"tag", tkInteger},
    };
    for (const auto &row : rows)
        EXPECT_EQ(PropKind(Prop(s, row.Name)), row.Kind) << row.Name;
}

TEST(RttiUtils, TextFormsRoundTripAndBadTextRaises)
{
    TRttiSample s;
    // Reading accepts more than writing gives back: "$10" is hexadecimal and comes back as 16,
    // "xyz" keeps its first letter, set brackets and blanks are dropped. The rows share one
    // object, so "" for Parts has to clear the ptB left by the row before it.
    const struct {
        const char *Name;
        const char *Text;
        const char *Back; // the text written after reading Text
    } rows[] = {
        {"Small", "-12", "-12"}, {"Small", "$10", "16"}, {"Byte", "255", "255"}, {"Wide", "-9000000000", "-9000000000"},
        {"Letter", "xyz", "x"}, {"Flag", "true", "True"}, {"Shade", "shDark", "shDark"}, {"Parts", "ptA, ptC", "ptA,ptC"},
        {"Parts", "[ptB]", "ptB"}, {"Parts", "", ""}, {"Ratio", "0.125", "0.125"}, {"Ratio", "1e20", "1e+20"},
        {"Text", "  as is ", "  as is "}, {"Any", "anything", "anything"}, {"Colour", "16711680", "16711680"},
        {"Colour", "-2147483640", "-2147483640"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.Name) + " " + row.Text);
        const QMetaProperty prop = Prop(s, row.Name);
        SetPropText(&s, prop, QString::fromLatin1(row.Text));
        EXPECT_EQ(GetPropText(&s, prop), QString::fromLatin1(row.Back));
    }

    // "99999999999" does not fit an int, and 256 and -1 lie just outside a quint8, so they must
    // raise rather than wrap. Spot has the kind tkUnknown, for which there is no text form to
    // read.
    const struct {
        const char *Name;
        const char *Text;
    } bad[] = {
        {"Small", "abc"}, {"Small", "99999999999"}, {"Byte", "256"}, {"Byte", "-1"}, {"Flag", "yes"},
        {"Shade", "shNone"}, {"Parts", "ptA,ptZ"}, {"Ratio", "1.2.3"}, {"Letter", ""}, {"Spot", "1"},
    };
    s.FSmall = 5;
    for (const auto &row : bad)
        EXPECT_THROW(SetPropText(&s, Prop(s, row.Name), QString::fromLatin1(row.Text)), Exception) << row.Name << " " << row.Text;
    EXPECT_EQ(s.FSmall, 5) << "a text that does not convert leaves the value";
}

TEST(RttiUtils, FloatsReadTheLocalesSeparatorButWriteAPoint)
{
    // The default locale belongs to the whole process, so it is kept here and set back at the end;
    // otherwise later tests would run with French number rules. The checks between are EXPECTs,
    // which do not leave the function before that.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    TRttiSample s;
    const QMetaProperty ratio = Prop(s, "Ratio");
    SetPropText(&s, ratio, "2,5");
    EXPECT_DOUBLE_EQ(s.FRatio, 2.5);
    EXPECT_EQ(GetPropText(&s, ratio), "2.5");
    QLocale::setDefault(previous);
}

TEST(RttiUtils, PropertyListsAreSortedByNameAndFiltered)
{
    TRttiSample s;
    QStringList names;
    for (const QMetaProperty &p : GetPropList(s.Font(), {tkInteger, tkEnumeration, tkString, tkSet}))
        names << p.name();
    EXPECT_EQ(names, QStringList({"Charset", "Color", "Height", "Name", "Pitch", "Size", "Style"}));
}

TEST(RttiUtils, PathsResolveObjectsOwnersAndItems)
{
    // The form owns sample and sibling, and sample owns child. The rows below start at sample, so
    // Child is found from it directly, while Sibling needs the form as root.
    TComponent form;
    form.SetName("Form1");
    auto *sample = new TRttiSample(&form);
    sample->SetName("Sample");
    auto *sibling = new TRttiSample(&form);
    sibling->SetName("Sibling");
    auto *child = new TRttiSample(sample);
    child->SetName("Child");

    const struct {
        const char *Path;
        QObject *Root;
        QObject *Expected;
        // What ResolvePath leaves in the path: the last element if it names a property of the
        // found object, or nothing if the path ended on an object. "Font" is thus left over on
        // sample, while "Owner" is used up.
        const char *Left;
    } rows[] = {
        {"Font.Height", nullptr, sample->Font(), "Height"},
        {"Font", nullptr, sample, "Font"},
        {"OWNER.Tag", nullptr, &form, "Tag"},
        {"Owner", nullptr, &form, ""},
        {"Sibling.Text", &form, sibling, "Text"},
        {"Sibling.Text", nullptr, nullptr, ""},
        {"Child.Text", nullptr, child, "Text"},
        {"Child", nullptr, child, ""},
        {"Font.Sibling.Text", &form, nullptr, ""},
        {"Items[ 1 ].Value", nullptr, sample->Items()->Items(1), "Value"},
        {"Items[2].Value", nullptr, nullptr, ""},
        {"Nothing.Value", nullptr, nullptr, ""},
        {"Text", nullptr, sample, "Text"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Path);
        // ResolvePath shortens the string it is given, so it gets a fresh copy per row.
        QString path = QString::fromLatin1(row.Path);
        QObject *found = ResolvePath(sample, row.Root, path);
        EXPECT_EQ(found, row.Expected);
        if (found) {
            EXPECT_EQ(path, QString::fromLatin1(row.Left));
        }
    }
    // An index that is not a number raises, unlike the index 2 above, which is out of range and
    // gives null.
    QString bad = "Items[x].Value";
    EXPECT_THROW(ResolvePath(sample, nullptr, bad), Exception);

    // Widgets are components too: their parent is their owner.
    memotest::App();
    QWidget window;
    auto *inner = new QWidget(&window);
    inner->setObjectName("Inner");
    QString widgetPath = "Owner.Inner.objectName";
    EXPECT_EQ(ResolvePath(inner, nullptr, widgetPath), inner);

    // A form reaches a control on one of its pages by the control's name alone, as the first
    // element of a path; a later element still names only what the current object owns.
    auto *page = new QWidget(inner);
    auto *deep = new QWidget(page);
    deep->setObjectName("DeepEdit");
    QString formPath = "deepedit.objectName";
    EXPECT_EQ(ResolvePath(&window, &window, formPath), deep);
    EXPECT_EQ(formPath, "objectName");
    // Owner is window, and DeepEdit is a child of page, not of window. As a second element it is
    // therefore not found, though window is also the root.
    QString notFirst = "Owner.DeepEdit.objectName";
    EXPECT_EQ(ResolvePath(inner, &window, notFirst), nullptr);
}

TEST(RttiUtils, CopyingNeedsTheSameDeclaredType)
{
    TRttiSample a, b;
    a.FSmall = 4;
    a.FColour = clRed;
    a.FParts = TRttiSample::ptB;
    a.Font()->SetName("Mono");
    a.FSpot = QPoint(1, 2);
    for (const char *path : {"Small", "Colour", "Parts", "Font", "Spot", "Items[0].Value"})
        CopyPropPath(&b, &a, QString::fromLatin1(path));
    EXPECT_EQ(b.FSmall, 4);
    EXPECT_EQ(b.FColour, clRed);
    EXPECT_EQ(b.FParts, TRttiSample::TParts(TRttiSample::ptB));
    EXPECT_EQ(b.Font()->Name(), "Mono");
    EXPECT_NE(b.Font(), a.Font());
    EXPECT_EQ(b.FSpot, QPoint()) << "kinds without a copy rule are not copied";
    // Copying an object onto itself and a path that leads to no property both answer false instead
    // of raising.
    EXPECT_FALSE(CopyPropPath(&a, &a, "Small"));
    EXPECT_FALSE(CopyPropPath(&b, &a, "Font.Nothing"));
}

} // namespace

#include "vxRttiUtils_test.moc"
