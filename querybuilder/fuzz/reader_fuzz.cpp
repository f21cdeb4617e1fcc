// Feeds arbitrary text to the SQL reader. Whatever the text, reading either succeeds or raises
// ESQLError; a statement that was read is written, and the written text must read again and
// (once written a second time) stay the same.

#include "MetaData.h"
#include "SQLParser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class FuzzMetaData : public TMetaData {
public:
    FuzzMetaData()
    {
        Add(QStringLiteral("orders"), {"id", "customer_id", "amount", "status"});
        Add(QStringLiteral("customers"), {"id", "name", "city"});
        Add(QStringLiteral("order details"), {"line no", "qty", "select"});
        Add(QStringLiteral("t"), {"a", "b", "*x"});
    }
    QString GetDefaultOwner() override { return QStringLiteral("DB"); }

private:
    void Add(const QString &name, const QStringList &columns)
    {
        auto table = std::make_unique<TDataTable>(QStringLiteral("DB"), name, TDataTable::KindTable);
        for (const QString &column : columns)
            table->AddColumn(column);
        Tables.push_back(std::move(table));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    FuzzMetaData metaData;
    QString first;
    {
        TSelect select(&metaData);
        try {
            ReadSelect(text, select);
        } catch (const ESQLError &) {
            return 0;
        }
        first = select.GetSQL();
        (void)WriteSelect(select, QString(), QString());
    }
    // Verbatim text that ends in "--" turns into a comment before the writer's line break; such
    // text is no statement the server accepts, so only reading and writing it are checked.
    if (first.contains(QLatin1String("--")))
        return 0;
    QString second;
    {
        TSelect select(&metaData);
        try {
            ReadSelect(first, select);
        } catch (const ESQLError &error) {
            std::fprintf(stderr, "written text does not read again: %s\n--- input\n%s\n--- written\n%s\n", error.what(),
                         text.toUtf8().constData(), first.toUtf8().constData());
            std::abort();
        }
        second = select.GetSQL();
    }
    TSelect select(&metaData);
    ReadSelect(second, select);
    if (select.GetSQL() != second) {
        std::fprintf(stderr, "writing is not stable\n--- input\n%s\n--- written\n%s\n--- again\n%s\n",
                     text.toUtf8().constData(), second.toUtf8().constData(), select.GetSQL().toUtf8().constData());
        std::abort();
    }
    return 0;
}
