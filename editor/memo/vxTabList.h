#pragma once
// The tab stops of an editor control: an ascending list of distinct columns. Past the last stop,
// stops repeat at the last interval.

#include "Components.h"

#include <QString>
#include <functional>
#include <vector>

class TTabList : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString AsString READ AsString WRITE SetAsString)
public:
    explicit TTabList(QObject *Owner = nullptr) : TPersistent(Owner) {}

    int Count() const { return int(FStops.size()); }
    int Items(int Index) const { return FStops.at(std::size_t(Index)); }
    // Raises Exception "Duplicate tab position" when Pos is present already.
    void Add(int Pos);
    void Clear() { FStops.clear(); }
    // Copies the stops of another tab list; anything else goes to the inherited Assign.
    void Assign(const TPersistent *Source) override;

    // The stops in decimal, separated by one blank.
    QString AsString() const;
    // Clears the list and adds every run of digits in Value in turn (a repeated stop raises
    // "Duplicate tab position", keeping the stops before it); then OnChange runs.
    void SetAsString(const QString &Value);

    // The column at which a tab typed at column Col ends.
    int NextTabPos(int Col) const;

    // Run after AsString was written (the control re-lays out its lines).
    std::function<void()> OnChange;

private:
    void AddStopsOf(const QString &Value);

    std::vector<int> FStops;
};
