/*
 * Builds an ordered list of name/value pairs and renders it as one text or as one string per
 * entry. Set is the one place that adds pairs, and it looks for the name first, so names stay
 * unique. Merge goes through it, while Join and EnvStrings::FromList share FormatEntry for the
 * layout of an entry.
 */
#include "NameValueList.h"

namespace listener {

void NameValueList::Set(const std::string &name, const std::string &value, int mode)
{
    for (Pair &pair : FPairs) {
        if (pair.Name != name)
            continue;
        switch (mode) {
        case kReplace:
            pair.Value = value;
            break;
        // With "1" stored, setting "2" gives "1,2"; an empty stored value gives ",2".
        case kAppendComma:
            pair.Value += "," + value;
            break;
        case kAppendSemicolon:
            pair.Value += ";" + value;
            break;
        case kAppendColon:
            pair.Value += ":" + value;
            break;
        default: // kKeep and anything unknown leave the pair alone
            break;
        }
        return;
    }
    FPairs.push_back(Pair{name, value});
}

void NameValueList::Merge(const NameValueList &other, int mode)
{
    for (const Pair &pair : other.FPairs)
        Set(pair.Name, pair.Value, mode);
}

std::string NameValueList::FormatEntry(std::size_t index, const std::string &separator,
                                       const std::string &terminator) const
{
    if (index >= FPairs.size())
        return {};
    const Pair &pair = FPairs[index];
    if (!pair.Name.empty() && !pair.Value.empty())
        return pair.Name + separator + pair.Value + terminator;
    // At most one half has text here: "A" without a value and with terminator ";" gives "A;".
    return pair.Name + pair.Value + terminator;
}

std::string NameValueList::Join(const std::string &separator, const std::string &terminator) const
{
    std::string text;
    for (std::size_t i = 0; i < FPairs.size(); ++i)
        text += FormatEntry(i, separator, terminator);
    return text;
}

// The pointer leads into the list's own storage, so a Set that adds a pair, or a Clear, can leave
// it dangling.
const std::string *NameValueList::Find(const std::string &name) const
{
    for (const Pair &pair : FPairs) {
        if (pair.Name == name)
            return &pair.Value;
    }
    return nullptr;
}

std::vector<std::string> EnvStrings::FromList(const NameValueList &list, const std::string &separator)
{
    std::vector<std::string> strings;
    strings.reserve(list.Size());
    for (std::size_t i = 0; i < list.Size(); ++i)
        strings.push_back(list.FormatEntry(i, separator, std::string()));
    return strings;
}

} // namespace listener
