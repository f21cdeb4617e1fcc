/*
 * Keeps tab columns in ascending order and works out where a tab ends. Parsed text feeds its
 * numbers one by one to Add, whose sorted insertion lets the lookups use binary search. Writing
 * the text form reports through OnChange, while Add and Assign change the list silently.
 */
#include "vxTabList.h"

#include <QStringList>

#include <algorithm>
#include <climits>

void TTabList::Add(int Pos)
{
    // The first stop not below Pos is both the one place a duplicate can stand and the insertion
    // point that keeps the order.
    const auto at = std::lower_bound(FStops.begin(), FStops.end(), Pos);
    if (at != FStops.end() && *at == Pos)
        throw Exception(QStringLiteral("Duplicate tab position"));
    FStops.insert(at, Pos);
}

void TTabList::Assign(const TPersistent *Source)
{
    if (const auto *other = qobject_cast<const TTabList *>(Source)) {
        FStops = other->FStops;
        return;
    }
    TPersistent::Assign(Source);
}

QString TTabList::AsString() const
{
    QStringList parts;
    for (int stop : FStops)
        parts << QString::number(stop);
    return parts.join(QLatin1Char(' '));
}

void TTabList::SetAsString(const QString &Value)
{
    FStops.clear();
    try {
        AddStopsOf(Value);
    } catch (...) {
        // The list was cleared and may hold the stops read before the bad one, so a failure is
        // reported as a change too.
        if (OnChange)
            OnChange();
        throw;
    }
    if (OnChange)
        OnChange();
}

void TTabList::AddStopsOf(const QString &Value)
{
    int i = 0;
    const int n = int(Value.size());
    while (i < n) {
        if (Value[i] < QLatin1Char('0') || Value[i] > QLatin1Char('9')) {
            ++i;
            continue;
        }
        const int start = i;
        qint64 number = 0;
        bool overflow = false;
        while (i < n && Value[i] >= QLatin1Char('0') && Value[i] <= QLatin1Char('9')) {
            number = number * 10 + (Value[i].unicode() - '0');
            overflow = overflow || number > INT_MAX;
            if (overflow)
                number = INT_MAX; // keeps the product in range while the run is skipped
            ++i;
        }
        if (overflow)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Value.mid(start, i - start)));
        Add(int(number));
    }
}

int TTabList::NextTabPos(int Col) const
{
    // Strictly after Col, so a tab typed on a stop moves on to the next one.
    const auto next = std::upper_bound(FStops.begin(), FStops.end(), Col);
    if (next != FStops.end())
        return *next;
    if (FStops.empty())
        return Col == INT_MAX ? INT_MAX : Col + 1;
    const qint64 last = FStops.back();
    const qint64 step = FStops.size() > 1 ? last - FStops[FStops.size() - 2] : last;
    // A single stop at column 0 repeats at no interval: the tab ends one column on.
    if (step <= 0)
        return Col == INT_MAX ? INT_MAX : Col + 1;
    // Col is at or past the last stop here. Stops 4 and 10 with Col 17 give step 6 and 10 + 6 * (7
    // / 6 + 1) = 22.
    const qint64 stop = last + step * ((qint64(Col) - last) / step + 1);
    return int(std::min<qint64>(stop, INT_MAX));
}
