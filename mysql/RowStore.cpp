/*
 * Packs rows as length-prefixed UTF-8 cells in one buffer, with FRowStart giving the offset of
 * each row's first cell. Reads walk the cell headers from that offset. Writes append, so Replace
 * and Remove leave dead bytes behind, counted in FUnused until Compact copies the live rows
 * together. FRowStart alone defines the row order; the buffer may hold rows in another. Row and
 * column numbers are not checked here, so callers must keep them in range.
 */
#include "RowStore.h"

#include <cstring>

using platform::MySqlRow;

namespace {

// Stored in the length field, it keeps NULL distinct from an empty string, whose length is 0.
constexpr quint32 NullCell = 0xFFFFFFFFu;

// A header can start at any byte offset, right after text of odd length, so it is copied out
// instead of read through a possibly misaligned pointer.
quint32 LengthAt(const QByteArray &Text, qsizetype At)
{
    quint32 length = 0;
    std::memcpy(&length, Text.constData() + At, sizeof length);
    return length;
}

// "abc" takes 4 + 3 = 7 bytes; NULL and an empty string take 4 each.
qsizetype CellSize(quint32 Length) { return qsizetype(sizeof(quint32)) + (Length == NullCell ? 0 : Length); }

} // namespace

void TRowStore::Assign(int Columns, QVector<MySqlRow> &&Rows)
{
    Clear();
    FColumns = Columns;
    FRowStart.reserve(Rows.size());
    for (MySqlRow &row : Rows) {
        FRowStart << Write(row);
        row = MySqlRow(); // the strings go as they are copied, so both forms are never held whole
    }
    Rows.clear();
    FText.squeeze();
}

void TRowStore::Clear()
{
    FText = QByteArray();
    FRowStart = QVector<qsizetype>();
    FUnused = 0;
}

qsizetype TRowStore::Write(const MySqlRow &Values)
{
    const qsizetype start = FText.size();
    for (int column = 0; column < FColumns; ++column) {
        // A short row is padded with NULL and surplus cells are dropped, so a stored row has
        // exactly FColumns cells, which every walk over the buffer relies on.
        const std::optional<QString> value = column < Values.size() ? Values[column] : std::nullopt;
        const QByteArray bytes = value ? value->toUtf8() : QByteArray();
        const quint32 length = value ? static_cast<quint32>(bytes.size()) : NullCell;
        FText.append(reinterpret_cast<const char *>(&length), sizeof length);
        FText.append(bytes);
    }
    return start;
}

std::optional<QString> TRowStore::Value(int Row, int Column) const
{
    // For the cells "ab", NULL, "x", column 2 is found at start + 6 + 4.
    qsizetype at = FRowStart[Row];
    for (int column = 0; column < Column; ++column)
        at += CellSize(LengthAt(FText, at));
    const quint32 length = LengthAt(FText, at);
    if (length == NullCell)
        return std::nullopt;
    return QString::fromUtf8(FText.constData() + at + qsizetype(sizeof length), length);
}

MySqlRow TRowStore::Row(int Row) const
{
    MySqlRow values(FColumns);
    for (int column = 0; column < FColumns; ++column)
        values[column] = Value(Row, column);
    return values;
}

void TRowStore::Replace(int Row, const MySqlRow &Values)
{
    qsizetype end = FRowStart[Row];
    for (int column = 0; column < FColumns; ++column)
        end += CellSize(LengthAt(FText, end));
    FUnused += end - FRowStart[Row];
    FRowStart[Row] = Write(Values);
    // With 100 bytes in the buffer, 50 unused are tolerated and 51 trigger the copy.
    if (FUnused > FText.size() / 2)
        Compact();
}

void TRowStore::Insert(int Row, const MySqlRow &Values) { FRowStart.insert(Row, Write(Values)); }

void TRowStore::Remove(int Row)
{
    qsizetype end = FRowStart[Row];
    for (int column = 0; column < FColumns; ++column)
        end += CellSize(LengthAt(FText, end));
    FUnused += end - FRowStart[Row];
    FRowStart.remove(Row);
    if (FUnused > FText.size() / 2)
        Compact();
}

void TRowStore::Compact()
{
    QByteArray text;
    text.reserve(FText.size() - FUnused);
    // start is a reference: the old offset is used for the copy first, then overwritten with the
    // new one.
    for (qsizetype &start : FRowStart) {
        qsizetype end = start;
        for (int column = 0; column < FColumns; ++column)
            end += CellSize(LengthAt(FText, end));
        const qsizetype moved = text.size();
        text.append(FText.constData() + start, end - start);
        start = moved;
    }
    FText = std::move(text);
    FUnused = 0;
}
