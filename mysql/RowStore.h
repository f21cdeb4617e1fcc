#pragma once
// The rows of a result held compactly: every cell's text in UTF-8 in one buffer, each row found
// by where its cells start. A table of many short values costs little more than its text, where a
// string object per cell would cost several times that.
//
// A row that is replaced is written anew at the end of the buffer; the space of the old copy is
// given back once the unused part grows larger than the rest.

#include "MySqlConnection.h"

#include <QByteArray>
#include <QVector>

class TRowStore {
public:
    // Takes the rows of a result; every row must have Columns cells.
    void Assign(int Columns, QVector<platform::MySqlRow> &&Rows);
    void Clear();

    int Count() const { return static_cast<int>(FRowStart.size()); }
    bool IsEmpty() const { return FRowStart.isEmpty(); }

    platform::MySqlRow Row(int Row) const;
    std::optional<QString> Value(int Row, int Column) const;

    void Replace(int Row, const platform::MySqlRow &Values);
    void Insert(int Row, const platform::MySqlRow &Values);
    void Remove(int Row);

private:
    qsizetype Write(const platform::MySqlRow &Values);
    void Compact();

    int FColumns = 0;
    // Per cell: its length (NullCell for NULL), then its bytes.
    QByteArray FText;
    QVector<qsizetype> FRowStart;
    qsizetype FUnused = 0;
};
