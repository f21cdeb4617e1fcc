#include "vxZRegExpr.h"

#include "vxStrUtils.h"
#include "vxZRegExprNodes.h"
#include "vxZRegExprParser.h"

#include <climits>

namespace {

// Deep enough for any sensible pattern; each level is one or two small stack frames.
constexpr int kDepthLimit = 10000;

// Every node of the tree below and including Node.
int CountNodes(const TRENodeBase &Node)
{
    int count = 1;
    if (const auto *list = dynamic_cast<const TreListNodeBase *>(&Node))
        for (const auto &item : list->Items)
            count += CountNodes(*item);
    return count;
}

const char kModifierLetters[] = "irsgmx"; // bit 1, 2, 4, 8, 16, 32 in this order

void AppendCodePoint(QString &Out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        Out += QChar(QChar::highSurrogate(c));
        Out += QChar(QChar::lowSurrogate(c));
    } else {
        Out += QChar(char16_t(c));
    }
}

// Reads \xHH or \x{H...} of a replacement template from index I (just after the "x"). On success
// I is left on the escape's last character.
bool ReadTemplateHex(QStringView T, qsizetype &I, char32_t &Value)
{
    qsizetype from = I + 1;
    qsizetype to;
    qsizetype last;
    if (from < T.size() && T[from] == u'{') {
        to = T.indexOf(u'}', from + 1);
        if (to < 0)
            return false;
        last = to;
        ++from;
    } else {
        to = from + 2;
        if (to > T.size())
            return false;
        last = to - 1;
    }
    const QStringView digits = T.sliced(from, to - from).trimmed();
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    char32_t v = 0;
    for (QChar d : digits) {
        if (!IsHexDigitChar(d))
            return false;
        const char16_t u = d.toLower().unicode();
        v = v * 16 + (u <= u'9' ? u - u'0' : u - u'a' + 10);
    }
    if (v == 0 || v > 0x10FFFF)
        return false;
    Value = v;
    I = last;
    return true;
}

} // namespace

TvxRegExpr::TvxRegExpr() : FRoot(std::make_unique<TreRootNode>()) {}

TvxRegExpr::~TvxRegExpr() = default;

TvxRegExpr::TvxRegExpr(const TvxRegExpr &Other)
    : FExpression(Other.FExpression), FModifiers(Other.FModifiers), FStartFilter(Other.FStartFilter),
      FRoot(std::make_unique<TreRootNode>())
{
}

TvxRegExpr &TvxRegExpr::operator=(const TvxRegExpr &Other)
{
    if (this != &Other) {
        FExpression = Other.FExpression;
        FModifiers = Other.FModifiers;
        FStartFilter = Other.FStartFilter;
        ClearTree();
    }
    return *this;
}

void TvxRegExpr::SetExpression(const QString &Value)
{
    FExpression = Value;
    ClearTree();
}

void TvxRegExpr::SetModifierBit(std::uint16_t Mask, bool On)
{
    FModifiers = On ? (FModifiers | Mask) : (FModifiers & ~Mask);
    ClearTree();
}

QString TvxRegExpr::ModifierStr() const
{
    QString on;
    QString off;
    for (int i = 0; i < 6; ++i)
        ((FModifiers >> i) & 1 ? on : off) += QLatin1Char(kModifierLetters[i]);
    QString s = QStringLiteral("(?") + on;
    if (!off.isEmpty())
        s += QLatin1Char('-') + off;
    return s + QLatin1Char(')');
}

void TvxRegExpr::SetModifierStr(const QString &Value)
{
    QStringView v(Value);
    if (v.startsWith(u"(?"))
        v = v.sliced(2);
    if (v.endsWith(u')'))
        v.chop(1);
    std::uint16_t mods = FModifiers;
    bool on = true;
    for (QChar c : v) {
        if (c == u'-') {
            on = false;
            continue;
        }
        int bit = 0;
        while (bit < 6 && c.toLower() != QLatin1Char(kModifierLetters[bit]))
            ++bit;
        if (bit == 6)
            throw EvxRegExprError(QStringLiteral("Unexpected modifier"));
        mods = on ? (mods | (1u << bit)) : (mods & ~(1u << bit));
    }
    FModifiers = mods;
    ClearTree();
}

void TvxRegExpr::ClearTree()
{
    FRoot->Clear();
    FStart = TStartChars();
}

void TvxRegExpr::Compile()
{
    ClearTree();
    if (!FExpression.isEmpty()) {
        try {
            TreParser(FExpression, FModifiers, *FRoot).Parse();
            FRoot->PrepareStartSets();
            FNodeCount = CountNodes(*FRoot);
        } catch (...) {
            ClearTree();
            throw;
        }
    }
    const TreStartSet &start = FRoot->ContentStart;
    FStart.Known = true;
    FStart.Never = !FRoot->HasAlternatives();
    FStart.Open = start.Any || start.Nullable;
    for (char32_t c = 0; c < 256; ++c)
        if (start.Table.Test(c))
            FStart.Bits[c >> 6] |= std::uint64_t(1) << (c & 63);
}

bool TvxRegExpr::IsEmpty()
{
    if (!FRoot->HasAlternatives()) {
        try {
            Compile();
        } catch (const EvxRegExprError &) {
        }
    }
    return !FRoot->HasAlternatives();
}

bool TvxRegExpr::Match(QStringView S, int &Pos, bool Backward, std::uint64_t Scan)
{
    if (!FRoot->HasAlternatives())
        Compile();
    FRoot->ResetSpans();
    FGaveUp = false;
    FReachedEnd = false;
    int at = Pos < 1 ? 1 : Pos;
    if (!FRoot->HasAlternatives() || S.size() >= INT_MAX - 1)
        return false;
    if (at > S.size() + 1) {
        FReachedEnd = true;
        return false;
    }

    TreMatchState state;
    state.Text = S.data();
    state.Len = int(S.size());
    state.Backward = Backward;
    // A match that does not backtrack visits each node at most a few times per character it
    // covers: the budget grows with the text the match may reach, so only work beyond linear is
    // cut off.
    const std::int64_t reach = Backward ? at - 1 : S.size() - at + 1;
    state.StepLimit = StepBudget + reach * StepsPerCharPerNode * std::int64_t(FNodeCount);
    state.DepthLimit = kDepthLimit;
    state.UseStartSets = FStartFilter;
    state.Scan = Scan;
    if (FStartFilter && !FRoot->ContentStart.Admits(state, at)) {
        FReachedEnd = state.EndSeen;
        return false;
    }
    const int result = TRENodeBase::MatchRun(FRoot.get(), state, at);
    FRepeatReads += state.Reads;
    FGaveUp = state.Aborted;
    // The step budget grows with the text behind Pos: a walk that ran out of it might finish
    // over a longer text.
    FReachedEnd = state.EndSeen || state.Aborted;
    if (result == reFailed || state.Aborted) {
        FRoot->ResetSpans();
        return false;
    }
    Pos = at;
    return true;
}

int TvxRegExpr::MatchLength(QStringView S, int Pos, bool Backward, std::uint64_t Scan)
{
    const int from = Pos < 1 ? 1 : Pos;
    int at = from;
    if (!Match(S, at, Backward, Scan))
        return 0;
    return Backward ? from - at : at - from;
}

bool TvxRegExpr::CanMatchAtUncompiled(QStringView S, int Pos, bool Backward)
{
    IsEmpty(); // compiles, ignoring errors
    return FStart.Known && CanMatchAt(S, Pos, Backward);
}

int TvxRegExpr::GroupCount() const { return int(FRoot->Groups.size()); }

bool TvxRegExpr::GetGroupSpan(int Index, int &Start, int &End) const
{
    if (Index < 0 || Index >= GroupCount())
        return false;
    const TreSubExpr *g = FRoot->Groups[Index];
    if (g->StartPos <= 0 || g->EndPos <= 0 || g->EndPos < g->StartPos)
        return false;
    Start = g->StartPos;
    End = g->EndPos;
    return true;
}

QString TvxRegExpr::GetGroupText(QStringView S, int Index) const
{
    int start;
    int end;
    if (!GetGroupSpan(Index, start, end) || end > S.size() + 1)
        return QString();
    return S.sliced(start - 1, end - start).toString();
}

QString TvxRegExpr::Substitute(QStringView S, QStringView Template) const
{
    QString out;
    out.reserve(Template.size());
    for (qsizetype i = 0; i < Template.size(); ++i) {
        const QChar c = Template[i];
        if (c != u'\\' || i + 1 == Template.size()) {
            out += c;
            continue;
        }
        const char16_t e = Template[++i].unicode();
        char32_t hex;
        if (e >= u'0' && e <= u'9')
            out += GetGroupText(S, e - u'0');
        else if (e == u'a')
            out += QChar(7);
        else if (e == u'e')
            out += QChar(27);
        else if (e == u'f')
            out += QChar(12);
        else if (e == u'n')
            out += QChar(10);
        else if (e == u'r')
            out += QChar(13);
        else if (e == u't')
            out += QChar(9);
        else if (e == u'x' && ReadTemplateHex(Template, i, hex))
            AppendCodePoint(out, hex);
        else
            out += QChar(e);
    }
    return out;
}
