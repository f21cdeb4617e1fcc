/*
 * Recursive descent turns the pattern into nodes under the root: alternatives read branches, a
 * branch reads one atom after another, and an opening parenthesis leads back to alternatives. The
 * methods share one cursor and one set of current modifiers, which a node reads at the moment it
 * is created. Atom readers finish past their text, with ignored blanks skipped, while
 * TakeCodePoint and ReadHexEscape stop on the last unit they read and leave the step to the
 * caller. An error is an exception that ends the whole parse.
 */
#include "vxZRegExprParser.h"

#include "vxStrUtils.h"
#include "vxZRegExprTypes.h"
#include "vxZRegExprNodes.h"

#include <climits>

namespace {

bool IsClassEscape(char16_t c)
{
    switch (c) {
    case u'c': case u'C': case u'd': case u'D': case u'g': case u'G': case u'h': case u'H':
    case u'k': case u'K': case u'l': case u'L': case u's': case u'S': case u'w': case u'W':
        return true;
    default:
        return false;
    }
}

bool IsAssertionEscape(char16_t c)
{
    return c == u'A' || c == u'Z' || c == u'b' || c == u'B' || c == u'z';
}

bool IsDecimal(char16_t c) { return c >= u'0' && c <= u'9'; }

std::uint16_t ModifierBit(char16_t c)
{
    switch (c) {
    case u'i': case u'I': return rmIgnoreCase;
    case u'r': case u'R': return rmLocaleClasses;
    case u's': case u'S': return rmDotAll;
    case u'g': case u'G': return rmGreedy;
    case u'm': case u'M': return rmMultiLine;
    case u'x': case u'X': return rmExtended;
    default: return 0;
    }
}

// The control character of a one-letter escape (\a \e \f \n \r \t), or 0.
char16_t ControlEscape(char16_t c)
{
    switch (c) {
    case u'a': return 7;
    case u'e': return 27;
    case u'f': return 12;
    case u'n': return 10;
    case u'r': return 13;
    case u't': return 9;
    default: return 0;
    }
}

} // namespace

// Pattern and Root are held by reference, so both must outlive the reader.
TreParser::TreParser(const QString &Pattern, std::uint16_t Modifiers, TreRootNode &Root)
    : FPattern(Pattern), FMods(Modifiers), FRoot(Root)
{
}

void TreParser::Fail(const QString &Message) { throw EvxRegExprError(Message); }

void TreParser::Parse()
{
    FPos = 0;
    SkipIgnored();
    // The root stops at the end of the pattern or at a ")" that closes no group.
    ParseAlternatives(FRoot);
}

char16_t TreParser::Require() const
{
    if (AtEnd())
        Fail(QStringLiteral("Unexpected end of expression"));
    return Cur();
}

void TreParser::Advance()
{
    ++FPos;
    SkipIgnored();
}

void TreParser::SkipIgnored()
{
    if (!On(rmExtended))
        return;
    while (!AtEnd()) {
        const QChar c = FPattern[FPos];
        if (IsSpaceChar(c)) {
            ++FPos;
        } else if (c == u'#') {
            while (!AtEnd() && !IsLineBreakChar(FPattern[FPos]))
                ++FPos;
        } else {
            break;
        }
    }
}

char32_t TreParser::TakeCodePoint()
{
    const QChar c = FPattern[FPos];
    // For a pair the cursor ends on the low half, so the caller's Advance steps past both units. A
    // surrogate without its partner is returned as its own value.
    if (c.isHighSurrogate() && FPos + 1 < FPattern.size() && FPattern[FPos + 1].isLowSurrogate()) {
        ++FPos;
        return QChar::surrogateToUcs4(c, FPattern[FPos]);
    }
    return c.unicode();
}

char16_t TreParser::ClassLetter(char16_t Letter) const
{
    if (On(rmLocaleClasses))
        return Letter;
    switch (Letter) {
    case u'd': return u'k';
    case u'D': return u'K';
    case u'w': return u'c';
    case u'W': return u'C';
    case u'l': return u'g';
    case u'L': return u'G';
    default: return Letter;
    }
}

void TreParser::ParseAlternatives(TreSubExpr &Group)
{
    // Every alternative starts with the modifiers in force where the group opened.
    const std::uint16_t start = FMods;
    for (;;) {
        FMods = start;
        auto branch = std::make_unique<TreBranchNode>(&Group);
        ParseBranch(*branch, Group);
        // An empty alternative adds no branch: a||b yields two branches, and () yields a group
        // with none.
        if (!branch->Items.empty())
            Group.Items.push_back(std::move(branch));
        if (AtEnd() || Cur() == u')')
            return;
        // Restored before the cursor moves, because Advance skips blanks by the modifiers in
        // force. If x was off where the group opened, the blanks after the bar in a(?x)| b are
        // literals.
        FMods = start;
        Advance(); // over "|"
    }
}

void TreParser::ParseBranch(TreBranchNode &Branch, TreSubExpr &Group)
{
    TRENodeBase *quantifiable = nullptr; // the atom a quantifier here would repeat
    while (!AtEnd()) {
        const char16_t c = Cur();
        if (c == u'|' || c == u')')
            return;
        // With nothing to repeat, these four characters reach the default case as literals: in a**
        // the first star repeats a and the second is a plain star. The same happens at the start
        // of a branch and after ^ or $.
        if (quantifiable && (c == u'*' || c == u'+' || c == u'?' || c == u'{')) {
            ParseQuantifier(*quantifiable);
            quantifiable = nullptr;
            continue;
        }
        std::unique_ptr<TRENodeBase> node;
        bool canRepeat = true;
        switch (c) {
        case u'(':
            node = ParseParen(Group);
            // The continue leaves quantifiable as it was, so in a(?#note)* the star still repeats
            // a.
            if (!node)
                continue; // a comment or a modifier group: nothing to append
            break;
        case u'[':
            node = ParseSet(Group);
            break;
        case u'.':
            node = std::make_unique<TSpecCheckNode>(&Group, On(rmDotAll) ? u'.' : u':');
            Advance();
            break;
        case u'^':
            node = std::make_unique<TSpecCheckNode>(&Group, On(rmMultiLine) ? u'^' : u'A');
            canRepeat = false;
            Advance();
            break;
        case u'$':
            node = std::make_unique<TSpecCheckNode>(&Group, On(rmMultiLine) ? u'$' : u'Z');
            canRepeat = false;
            Advance();
            break;
        case u'\\':
            node = ParseEscape(Group);
            break;
        default:
            node = std::make_unique<TCharSeqNode>(&Group, TakeCodePoint(), On(rmIgnoreCase));
            Advance();
            break;
        }
        // Taken before the move empties node. ParseQuantifier later writes the counts through this
        // pointer, so the branch has to keep the same object alive.
        TRENodeBase *appended = node.get();
        Branch.Append(std::move(node));
        quantifiable = canRepeat ? appended : nullptr;
    }
}

std::unique_ptr<TRENodeBase> TreParser::ParseParen(TreSubExpr &Group)
{
    if (FPos + 1 < FPattern.size() && FPattern[FPos + 1] == u'?') {
        FPos += 2;
        if (Require() == u'#') {
            while (Require() != u')')
                AdvanceRaw();
            Advance();
            return nullptr;
        }
        std::uint16_t mods = FMods;
        bool on = true;
        for (char16_t m = Require(); m != u')'; m = Require()) {
            // Nothing switches back to setting bits after a "-": (?i-sm) sets i and clears s and
            // m. FMods itself stays unchanged until the ")" is reached.
            if (m == u'-') {
                on = false;
            } else {
                const std::uint16_t bit = ModifierBit(m);
                if (!bit)
                    Fail(QStringLiteral("Unexpected modifier"));
                mods = on ? (mods | bit) : (mods & ~bit);
            }
            Advance();
        }
        // The new modifiers already decide how the text after ")" is read.
        FMods = mods;
        Advance();
        return nullptr;
    }

    // Each open group nests another round of ParseParen, ParseAlternatives and ParseBranch, so
    // this count bounds the recursion. It drops at the ")", so groups side by side do not add up.
    if (++FNesting > kMaxNesting)
        Fail(QStringLiteral("Expression is nested too deeply"));
    auto group = std::make_unique<TreSubExpr>(&Group);
    // Entered before its content is read, so (a(b)) lists the outer group first. The list holds a
    // bare pointer: an error destroys the group but leaves the entry, which is why the caller must
    // empty the root.
    FRoot.Groups.push_back(group.get());
    const std::uint16_t outer = FMods;
    Advance();
    ParseAlternatives(*group);
    if (AtEnd())
        Fail(QStringLiteral("Do not closed sub expression"));
    // Restored before stepping over ")", so the outer x setting decides whether blanks after the
    // group are skipped. A modifier changed inside the group ends with it.
    FMods = outer;
    Advance(); // over ")"
    --FNesting;
    return group;
}

std::unique_ptr<TRENodeBase> TreParser::ParseEscape(TreSubExpr &Group)
{
    AdvanceRaw();
    if (AtEnd()) // a backslash that ends the pattern stands for itself
        return std::make_unique<TCharSeqNode>(&Group, u'\\', On(rmIgnoreCase));
    const char16_t e = Cur();
    std::unique_ptr<TRENodeBase> node;
    if (IsClassEscape(e)) {
        node = std::make_unique<TSpecCheckNode>(&Group, ClassLetter(e));
    } else if (IsAssertionEscape(e)) {
        node = std::make_unique<TSpecCheckNode>(&Group, e);
    } else if (e >= u'1' && e <= u'9') {
        // Just one digit is read: \12 is reference 1 followed by a literal 2. A group enters the
        // list when its "(" is read, so a reference to a later group is an error.
        const int index = e - u'0';
        if (index >= int(FRoot.Groups.size()))
            Fail(QStringLiteral("Invalid reference"));
        node = std::make_unique<TRefNode>(&Group, FRoot.Groups[index], index, On(rmIgnoreCase));
    } else if (e == u'x') {
        node = std::make_unique<TCharSeqNode>(&Group, ReadHexEscape(), On(rmIgnoreCase));
    } else if (const char16_t control = ControlEscape(e)) {
        node = std::make_unique<TCharSeqNode>(&Group, control, On(rmIgnoreCase));
    } else {
        node = std::make_unique<TCharSeqNode>(&Group, TakeCodePoint(), On(rmIgnoreCase));
    }
    Advance();
    return node;
}

char32_t TreParser::ReadHexEscape()
{
    AdvanceRaw(); // over "x"
    if (AtEnd())
        Fail(QStringLiteral("Invalid escape char"));
    QString digits;
    if (Cur() == u'{') {
        AdvanceRaw();
        while (Require() != u'}') {
            digits += FPattern[FPos];
            AdvanceRaw();
        }
        digits = digits.trimmed();
    } else {
        digits += FPattern[FPos];
        AdvanceRaw();
        digits += QChar(Require());
    }
    // Eight hex digits fit in 32 bits, so the range test below sees the true number and not a
    // wrapped one. For \x41 the value goes 0, 4, 65.
    bool valid = !digits.isEmpty() && digits.size() <= 8;
    char32_t value = 0;
    for (QChar d : digits) {
        if (!valid || !IsHexDigitChar(d)) {
            valid = false;
            break;
        }
        const char16_t u = d.toLower().unicode();
        value = value * 16 + (u <= u'9' ? u - u'0' : u - u'a' + 10);
    }
    if (!valid)
        Fail(QStringLiteral("'%1' is not a valid integer value").arg(digits));
    if (value == 0 || value > 0x10FFFF)
        Fail(QStringLiteral("Invalid HEX char"));
    return value;
}

std::unique_ptr<TRENodeBase> TreParser::ParseSet(TreSubExpr &Group)
{
    // Blanks are skipped inside sets too: while x is on, [a b] holds a and b, and a blank member
    // needs a backslash.
    Advance(); // over "["
    bool negated = false;
    if (Require() == u'^') {
        negated = true;
        Advance();
    }
    auto set = std::make_unique<TCharSetNode>(&Group, On(rmIgnoreCase), negated);

    // One character of the set at the cursor (plain or escaped); leaves the cursor on its last
    // code unit. Class escapes are handled by the caller.
    auto readChar = [this]() -> char32_t {
        if (Cur() != u'\\')
            return TakeCodePoint();
        AdvanceRaw();
        const char16_t e = Require();
        if (e == u'x')
            return ReadHexEscape();
        if (const char16_t control = ControlEscape(e))
            return control;
        return TakeCodePoint();
    };
    auto classAhead = [this]() {
        return Cur() == u'\\' && FPos + 1 < FPattern.size() && IsClassEscape(FPattern[FPos + 1].unicode());
    };

    // "]" right after "[" belongs to the set; right after "[^" it closes the (empty) set.
    bool first = !negated;
    for (;;) {
        const char16_t c = Require();
        if (c == u']' && !first)
            break;
        first = false;
        if (classAhead()) {
            AdvanceRaw();
            set->AddClass(ClassLetter(Cur()));
            Advance();
            continue;
        }
        // A "-" that reaches here could not form a range: it stands first, after a range or
        // after a class.
        if (c == u'-') {
            set->AddChar(u'-');
            Advance();
            continue;
        }
        // The character is held back until the next one shows whether a range follows. In [a-c-e]
        // the range a to c is stored, the second "-" is added by the branch above, and e stands
        // alone.
        const char32_t from = readChar();
        Advance();
        if (Require() != u'-') {
            set->AddChar(from);
            continue;
        }
        Advance(); // over "-"
        // Without an end point the "-" is a member: [a-] holds a and "-", and [a-\d] holds both
        // plus the class. The cursor stays put, so the next turn reads the "]" or the class.
        if (Require() == u']' || classAhead()) {
            set->AddChar(from);
            set->AddChar(u'-');
            continue;
        }
        const char32_t to = readChar();
        Advance();
        if (to < from)
            Fail(QStringLiteral("Invalid set range"));
        set->AddRange(from, to);
    }
    set->Prepare();
    Advance(); // over "]"
    return set;
}

int TreParser::ReadNumber()
{
    if (!IsDecimal(Require()))
        Fail(QStringLiteral("Number is expected"));
    QString digits;
    // Advance skips blanks, so with x on {1 0} means 10. A number above 2147483647 makes toInt
    // fail and raises the error below.
    while (IsDecimal(Require())) {
        digits += FPattern[FPos];
        Advance();
    }
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    if (!ok)
        Fail(QStringLiteral("'%1' is not a valid integer value").arg(digits));
    return value;
}

void TreParser::ParseQuantifier(TRENodeBase &Node)
{
    int min = 0;
    // -1 stands for no upper limit; it remains for *, + and the open form {2,}.
    int max = -1;
    switch (Cur()) {
    case u'*': break;
    case u'+': min = 1; break;
    case u'?': max = 1; break;
    default: { // "{"
        Advance();
        // A "{" after an atom has to be a complete quantifier: a{,5} and a{x} raise an error and
        // are not read as literals.
        min = ReadNumber();
        const char16_t c = Require();
        if (c == u'}') {
            max = min;
        } else if (c == u',') {
            Advance();
            if (Require() != u'}') {
                max = ReadNumber();
                if (Require() != u'}')
                    Fail(QStringLiteral("There is no closing \"}\""));
                if (max < min)
                    Fail(QStringLiteral("Loop minimum must be less then loop maximum"));
            }
        } else {
            Fail(QStringLiteral("Invalid loop specifier"));
        }
        break;
    }
    }
    Advance();
    bool lazy = false;
    if (!AtEnd() && Cur() == u'?') {
        lazy = true;
        Advance();
    }
    Node.MinCount = min;
    Node.MaxCount = max;
    // The g modifier is read at the quantifier, not at the atom. With g off a trailing "?" changes
    // nothing: a{2,5}? stores 2, 5 and true under either setting.
    Node.NonGreedy = lazy || !On(rmGreedy);
}
