#pragma once
// Formats for the listener's log, checked when the program is compiled. A log format is always
// a constant of the program: texts from the extension, the IDE or a file travel as arguments and
// are never read as formats. LogFormat<Args...> only takes a constant text whose conversions
// match the argument types, the way printf reads them; "%n" is refused outright. A null format
// stands for a message without text.
//
//   Log(0, "%s client connected", peer);          // compiles
//   Log(0, "%d client connected", peer);          // does not: %d needs an integer
//   Log(0, textFromThePeer);                       // does not: not a constant

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace listener {

namespace logformat {

enum class Kind { Int, Long, Double, Text, Pointer, Unsupported };

template <class T>
consteval Kind KindOf()
{
    using U = std::remove_cvref_t<std::decay_t<T>>;
    if constexpr (std::is_same_v<U, std::nullptr_t>)
        return Kind::Pointer;
    else if constexpr (std::is_same_v<U, const char *> || std::is_same_v<U, char *>)
        return Kind::Text;
    else if constexpr (std::is_pointer_v<U>)
        return Kind::Pointer;
    else if constexpr (std::is_floating_point_v<U> && !std::is_same_v<U, long double>)
        return Kind::Double;
    else if constexpr (std::is_integral_v<U> || (std::is_enum_v<U> && std::is_convertible_v<U, int>))
        return sizeof(U) <= sizeof(int) ? Kind::Int : Kind::Long;
    else
        return Kind::Unsupported;
}

// Raised at compile time: a call to this non-constant function stops the constant evaluation
// and names the fault in the compiler's message.
void FormatDoesNotMatchItsArguments();

consteval bool Accepts(char conversion, int longs, Kind kind)
{
    switch (conversion) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
        return longs == 0 ? kind == Kind::Int : kind == Kind::Long;
    case 'c':
        return longs == 0 && kind == Kind::Int;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        return kind == Kind::Double;
    case 's':
        return longs == 0 && (kind == Kind::Text || kind == Kind::Pointer);
    case 'p':
        return longs == 0 && (kind == Kind::Pointer || kind == Kind::Text);
    default:
        return false;
    }
}

consteval void Check(const char *format, const Kind *kinds, std::size_t count)
{
    std::size_t next = 0;
    for (const char *at = format; *at; ++at) {
        if (*at != '%')
            continue;
        ++at;
        if (*at == '%')
            continue;
        while (*at == '-' || *at == '+' || *at == ' ' || *at == '#' || *at == '0')
            ++at;
        if (*at == '*') { // the width is an argument
            if (next >= count || kinds[next] != Kind::Int)
                FormatDoesNotMatchItsArguments();
            ++next;
            ++at;
        }
        while (*at >= '0' && *at <= '9')
            ++at;
        if (*at == '.') {
            ++at;
            if (*at == '*') { // the precision is an argument
                if (next >= count || kinds[next] != Kind::Int)
                    FormatDoesNotMatchItsArguments();
                ++next;
                ++at;
            }
            while (*at >= '0' && *at <= '9')
                ++at;
        }
        // Length: none (int and smaller), h and hh (passed as int), l, ll, z, j and t (64 bits here).
        int longs = 0;
        if (*at == 'h') {
            ++at;
            if (*at == 'h')
                ++at;
        } else if (*at == 'l' || *at == 'z' || *at == 'j' || *at == 't') {
            longs = 1;
            if (*at++ == 'l' && *at == 'l')
                ++at;
        }
        if (*at == '\0' || next >= count || !Accepts(*at, longs, kinds[next]))
            FormatDoesNotMatchItsArguments();
        ++next;
    }
    if (next != count)
        FormatDoesNotMatchItsArguments();
}

} // namespace logformat

template <class... Args>
class LogFormat {
public:
    // Only a constant text converts: the check runs at compile time.
    template <class Text>
        requires std::is_convertible_v<const Text &, const char *>
    consteval LogFormat(const Text &text) : FText(text)
    {
        static_assert(((logformat::KindOf<Args>() != logformat::Kind::Unsupported) && ...),
                      "a log argument must be a number, a C string or a pointer");
        const logformat::Kind kinds[sizeof...(Args) + 1] = {logformat::KindOf<Args>()..., logformat::Kind::Unsupported};
        logformat::Check(FText, kinds, sizeof...(Args));
    }
    // No format at all: the message is a single blank.
    consteval LogFormat(std::nullptr_t) : FText(nullptr) {}

    const char *Text() const { return FText; }

private:
    const char *FText;
};

// The format type a call with these arguments takes (the arguments alone decide the types).
template <class... Args>
using LogFormatFor = LogFormat<std::type_identity_t<Args>...>;

// printf-style formatting of a checked format into a text of any length; an empty text when the
// result would be longer than 32 MB. Only LogFormat's checked formats are passed in.
std::string FormatString(const char *format, ...);
// The same, cut to at most `limit` bytes.
std::string FormatStringCut(std::size_t limit, const char *format, ...);

} // namespace listener
