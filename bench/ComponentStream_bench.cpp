// The lexer library is read at every start and written at every exit: a library of 40 lexers
// with 150 rules each is the size these benchmarks keep an eye on.

#include "ClassRegistry.h"
#include "Collections.h"
#include "ComponentReader.h"
#include "ComponentText.h"
#include "ComponentWriter.h"
#include "StringList.h"
#include "TColor.h"

#include <benchmark/benchmark.h>

using namespace platform;

// The class information repeats the defaults set by the field initialisers, TokenType 0 and
// Enabled true; change one and the other must follow. Q_OBJECT in a .cpp file is why the .moc file
// is included at the end.
class TBenchRule : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString DisplayName MEMBER FDisplayName)
    Q_PROPERTY(QString Expression MEMBER FExpression)
    Q_PROPERTY(int TokenType MEMBER FTokenType)
    Q_PROPERTY(TColor Color MEMBER FColor)
    Q_PROPERTY(bool Enabled MEMBER FEnabled)
    Q_PROPERTY(TStringList *TagList READ TagList)
    Q_CLASSINFO("default:Enabled", "True")
    Q_CLASSINFO("default:TokenType", "0")
public:
    // TagList has no setter, so the list is made with the rule and loading has to fill that list,
    // not replace it.
    explicit TBenchRule(TCollection *Collection) : TCollectionItem(Collection), FTagList(new TStringList(this)) {}
    TStringList *TagList() const { return FTagList; }
    QString FDisplayName, FExpression;
    int FTokenType = 0;
    TColor FColor = clNone;
    bool FEnabled = true;
    TStringList *FTagList;
};

class TBenchLexer : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TCollection *TokenRules READ TokenRules)
    Q_PROPERTY(QString LexerName MEMBER FLexerName)
public:
    // The collection is told to make TBenchRule items, which is what allows LibraryText to cast
    // the result of Add without a check.
    explicit TBenchLexer(QObject *Owner = nullptr)
        : TComponent(Owner), FTokenRules(new TCollection(TCollection::ItemClassOf<TBenchRule>(), this))
    {
    }
    TCollection *TokenRules() const { return FTokenRules; }
    QString FLexerName;
    TCollection *FTokenRules;
};

class TBenchLibrary : public TComponent {
    Q_OBJECT
public:
    using TComponent::TComponent;
    // Reports the lexers among the QObject children, so a lexer counts as part of the library by
    // being made with the library as its owner. Children of other types are passed over.
    void GetChildren(const std::function<void(TComponent *)> &Proc, QObject *) const override
    {
        for (QObject *child : children())
            if (auto *lexer = qobject_cast<TBenchLexer *>(child))
                Proc(lexer);
    }
};

namespace {

QByteArray LibraryText()
{
    // Built on the first call and kept, so later calls just hand out a shared copy. The class is
    // registered in here too, and each benchmark that reads a library calls this function before
    // its first read.
    static const QByteArray text = [] {
        RegisterClass<TBenchLexer>();
        TBenchLibrary library;
        for (int l = 0; l < 40; ++l) {
            auto *lexer = new TBenchLexer(&library);
            lexer->SetName(QStringLiteral("SyntAnal%1").arg(l + 1));
            lexer->FLexerName = QStringLiteral("Language %1").arg(l);
            for (int r = 0; r < 150; ++r) {
                auto *rule = static_cast<TBenchRule *>(lexer->TokenRules()->Add());
                rule->FDisplayName = QStringLiteral("Rule %1").arg(r);
                rule->FExpression = QStringLiteral("(?i)\\b(abstract|and|array|as|break|case|catch|class|clone|const|continue)\\b'%1").arg(r);
                // The values vary from rule to rule: rule 10 gets token type 1 and colour 40990.
                // Every tenth rule also gets four tags, so 15 of the 150 rules in a lexer have a
                // filled list.
                rule->FTokenType = r % 9;
                rule->FColor = TColor(r * 4099);
                if (r % 10 == 0)
                    rule->TagList()->AddStrings(QStringList{"if", "else", "while", "for"});
            }
        }
        return WriteComponentText(&library);
    }();
    return text;
}

void BM_ParseLibraryText(benchmark::State &state)
{
    const QByteArray text = LibraryText();
    // DoNotOptimize keeps the compiler from dropping work whose result is not used.
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseComponentText(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_ParseLibraryText)->Unit(benchmark::kMillisecond);

void BM_ReadLibrary(benchmark::State &state)
{
    const QByteArray text = LibraryText();
    for (auto _ : state) {
        // Each round reads into a new, empty library, so making and destroying its objects is part
        // of the measured time.
        TBenchLibrary library;
        ReadComponentText(&library, text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_ReadLibrary)->Unit(benchmark::kMillisecond);

void BM_WriteLibrary(benchmark::State &state)
{
    TBenchLibrary library;
    // Loaded once before the loop, so that the rounds time the writing alone.
    ReadComponentText(&library, LibraryText());
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteComponentText(&library));
    state.SetBytesProcessed(int64_t(state.iterations()) * LibraryText().size());
}
BENCHMARK(BM_WriteLibrary)->Unit(benchmark::kMillisecond);

void BM_SortedTagListFind(benchmark::State &state)
{
    TStringList list;
    // Sorting is switched on before the words go in, so the list is in order for Find. That order
    // is by text, not number: word10 comes before word2.
    list.SetSorted(true);
    for (int i = 0; i < 500; ++i)
        list.Add(QStringLiteral("word%1").arg(i));
    // Differs in case from the stored word377, so the comparison has to deal with case. The
    // outcome is timed, not checked.
    const QString sought = QStringLiteral("WORD377");
    int index = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(list.Find(sought, index));
}
BENCHMARK(BM_SortedTagListFind);

} // namespace

#include "ComponentStream_bench.moc"
