// Feeds arbitrary bytes to the component text reader. Beyond not crashing, two properties must
// hold: text that parses formats to text that parses to the same tree, and reading into live
// components (errors answered Yes) never leaves them half-built or loading.

#include "ClassRegistry.h"
#include "Collections.h"
#include "ComponentReader.h"
#include "ComponentText.h"
#include "ComponentWriter.h"
#include "Methods.h"
#include "StringList.h"
#include "TColor.h"

#include <QCoreApplication>
#include <cstdlib>

using namespace platform;

// Each item holds another collection of its own class, so item lists in the input can nest as deep
// as the text goes, with a string list at every level.
class TFuzzItem : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Text MEMBER FText)
    Q_PROPERTY(TMode Mode MEMBER FMode)
    Q_PROPERTY(TCollection *Children READ Children)
    Q_PROPERTY(TStringList *Lines READ Lines)
public:
    enum TMode { mdOne, mdTwo };
    Q_ENUM(TMode)
    explicit TFuzzItem(TCollection *Collection)
        : TCollectionItem(Collection), FChildren(new TCollection(TCollection::ItemClassOf<TFuzzItem>(), this)),
          FLines(new TStringList(this))
    {
    }
    TCollection *Children() const { return FChildren; }
    TStringList *Lines() const { return FLines; }
    QString FText;
    TMode FMode = mdOne;
    TCollection *FChildren;
    TStringList *FLines;
};

// A plain QObject rather than a component. Font has no setter, so text can only fill in the part
// that the component's constructor made.
class TFuzzPart : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER FName)
    Q_PROPERTY(int Height MEMBER FHeight)
public:
    using QObject::QObject;
    QString FName;
    int FHeight = 0;
};

// Has one property for each kind of value to be tried: numbers, flag, colour, charset, set,
// collection, reference to another component, event and sub-object.
class TFuzzComponent : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Number MEMBER FNumber)
    Q_PROPERTY(uint Mask MEMBER FMask)
    Q_PROPERTY(bool Flag MEMBER FFlag)
    Q_PROPERTY(double Ratio MEMBER FRatio)
    Q_PROPERTY(TColor Color MEMBER FColor)
    Q_PROPERTY(TFontCharset Charset MEMBER FCharset)
    Q_PROPERTY(TStyles Styles READ Styles WRITE SetStyles)
    Q_PROPERTY(TCollection *Items READ Items)
    Q_PROPERTY(TFuzzComponent *Other MEMBER FOther)
    Q_PROPERTY(TMethod OnEvent MEMBER FOnEvent)
    Q_PROPERTY(TFuzzPart *Font READ Font)
public:
    // The values are single bits, so a set is their sum: stA with stC is 5.
    enum TStyle { stA = 1, stB = 2, stC = 4 };
    Q_DECLARE_FLAGS(TStyles, TStyle)
    Q_FLAG(TStyles)
    explicit TFuzzComponent(QObject *Owner = nullptr)
        : TComponent(Owner), FItems(new TCollection(TCollection::ItemClassOf<TFuzzItem>(), this)), FFont(new TFuzzPart(this))
    {
    }
    TStyles Styles() const { return FStyles; }
    void SetStyles(TStyles Value) { FStyles = Value; }
    TCollection *Items() const { return FItems; }
    TFuzzPart *Font() const { return FFont; }

    int FNumber = 0;
    uint FMask = 0;
    bool FFlag = false;
    double FRatio = 0;
    TColor FColor = clNone;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TStyles FStyles;
    TCollection *FItems;
    TFuzzComponent *FOther = nullptr;
    TMethod FOnEvent;
    TFuzzPart *FFont;
};

namespace {

// Recurses through list elements and collection items, because a float can sit at any depth; the
// overload for objects starts here for each property.
bool HasFloat(const TTextValue &value)
{
    if (value.Kind == TTextValue::Float)
        return true;
    for (const TTextValue &e : value.Elements)
        if (HasFloat(e))
            return true;
    // An item is no value itself but a list of properties, so the search goes on in their values.
    for (const TTextItem &item : value.Items)
        for (const TTextProperty &p : item.Properties)
            if (HasFloat(p.Value))
                return true;
    return false;
}

bool HasFloat(const TTextObject &object)
{
    for (const TTextProperty &p : object.Properties)
        if (HasFloat(p.Value))
            return true;
    for (const TTextObject &child : object.Children)
        if (HasFloat(child))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // QCoreApplication keeps references to argc and argv, so both must live as long as the
    // application, which is made once and serves all inputs of the process.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // A static initialiser runs once, so the class is registered on the first input only.
    static const bool registered = [] {
        RegisterClass<TFuzzComponent>();
        return true;
    }();
    (void)registered;

    // A view, not a copy: the parser and the reader below both work on the fuzzer's own buffer.
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const TTextObject tree = ParseComponentText(text);
        // The trees are compared through their text: the first formatting must already be the
        // settled form, so parsing and formatting it again changes nothing. Trees with a float
        // skip this comparison but are still read below.
        if (!HasFloat(tree)) {
            const QByteArray once = FormatComponentText(tree);
            const QByteArray twice = FormatComponentText(ParseComponentText(once));
            if (once != twice)
                std::abort();
        }
    } catch (const EParserError &) {
        return 0;
    }

    // One known handler lets the text name a method that exists as well as ones that do not.
    TMethodTable methods;
    methods.Add<void()>(QStringLiteral("Handler"), [] {});
    // Declared after the method table, so it is destroyed before it.
    QObject owner;
    auto *component = new TFuzzComponent(&owner);
    try {
        ReadComponentText(component, text, {&owner, &methods, [](const QString &) { return TReadErrorAnswer::Yes; }});
    } catch (const Exception &) {
        std::abort(); // with every error answered Yes, only syntax errors may raise, and those were ruled out
    }
    // The search is recursive, so components at deeper levels below the owner are checked too, not
    // just the one passed to the reader. The text written afterwards is discarded; the call only
    // has to cope with the state the read left.
    for (TFuzzComponent *c : owner.findChildren<TFuzzComponent *>())
        if (c->IsLoading())
            std::abort();
    (void)WriteComponentText(component);
    return 0;
}

#include "ComponentReader_fuzz.moc"
