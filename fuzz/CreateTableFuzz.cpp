// libFuzzer target: the CREATE TABLE reader, as SHOW CREATE TABLE of any server feeds it,
// for a table of a connection that never connects; what it read is walked and copied.
//
// Input: byte 0 picks the server version the text is read for; the rest is the text, as
// UTF-8.

#include "access/Errors.h"
#include "fuzz/OfflineConnection.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Fields.h"
#include "model/Index.h"
#include "model/Indices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static constexpr int versions[] = {0, 32300, 40100, 40101, 50100, 50700, 80000, 101100};
    static TCConnection *connection = [] {
        auto *offline = new TCConnection();
        fuzz::TakeOffline(*offline);
        return offline;
    }();
    static TCDatabase *database = new TCDatabase(connection, QStringLiteral("db"));
    connection->ServerVersion = versions[data[0] & 7];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    TCBaseTable table(database, QStringLiteral("t"));
    table.Clear(database);
    try {
        if (!table.ParseCreateTable(text))
            return 0;
    } catch (const EDatabaseError &) {
        return 0;
    }
    if (!table.Parsed)
        std::abort();
    // What was read is walked whole.
    const TCFields &fields = *table.FieldList();
    for (int i = 0; i < fields.GetCount(); ++i)
        if (!fields.GetField(i) || fields.IndexOf(fields.GetField(i)) < i)
            std::abort();
    if (TCIndices *indices = table.GetIndices())
        for (int i = 0; i < indices->GetCount(); ++i)
            indices->GetIndex(i)->GetCaption();
    // A copy takes all of it.
    TCBaseTable copy(database, QStringLiteral("c"));
    copy.Assign(table, false);
    if (copy.FieldList()->GetCount() != fields.GetCount())
        std::abort();
    return 0;
}
