// libFuzzer target: the imports' file readers with no server behind them: the SQL script
// import (its reading in blocks, DELIMITER lines, comments, SET NAMES and stored programs)
// and the CSV import's record reader and splitter, which both end in the statements they
// would send; those are taken and dropped here.
//
// Input: byte 0 picks the import (bit 0: CSV) and the file's encoding (bits 1-3); for CSV,
// byte 1 picks the options (header line, quoter, delimiter, record terminator, escaper). The
// rest is the file.

#include "access/CodePage.h"
#include "fuzz/OfflineConnection.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Fields.h"
#include "tools/ImportCSV.h"
#include "tools/ImportSQL.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vx;

namespace {

// The statements go nowhere; the run's opening and closing statements are left out too.
template <typename Import> class TOffline : public Import {
public:
    using Import::Import;

protected:
    bool ExecuteSQL(TMySQLQuery *, QString &sql) override
    {
        sql.clear();
        return true;
    }
    void BeforeExecute() override {}
    void AfterExecute() override {}
};

struct TOfflineSchema {
    TCConnection connection;
    TCDatabase database{&connection, QStringLiteral("db")};
    TCBaseTable table{&database, QStringLiteral("t")};

    TOfflineSchema()
    {
        fuzz::TakeOffline(connection);
        connection.ServerVersion = 101100;
        table.Clear(&database);
        if (!table.ParseCreateTable(QStringLiteral(
                "CREATE TABLE `t` (`i` int(11) NOT NULL, `s` varchar(20) DEFAULT NULL, `d` decimal(10,2), "
                "`b` blob, `dt` datetime, `e` enum('a','b'), `bits` bit(5), PRIMARY KEY (`i`))")))
            std::abort();
    }
};

QString WriteFile(const uint8_t *data, size_t size)
{
    static QTemporaryDir *dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vxfuzz-XXXXXX"));
    const QString path = dir->filePath(QStringLiteral("import"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    return path;
}

void Skip(TTools &tool)
{
    // Every fault is answered with a skip, so the reader goes on past it.
    tool.OnError = [](TTools &, const TToolsError &, const TToolsItem &, TDataAction &action) { action = daFail; };
    tool.OnUpdate = [](TTools &, const TToolsProgress &, bool) { return true; };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static TOfflineSchema *schema = new TOfflineSchema;
    static constexpr unsigned codePages[] = {CP_UTF8, 1252, 932, 936, 1200, 1201, 28591, 20127};
    const unsigned codePage = codePages[(data[0] >> 1) & 7];

    if ((data[0] & 1) == 0) {
        TOffline<TTImportSQL> import(WriteFile(data + 1, size - 1), schema->connection, nullptr, codePage);
        Skip(import);
        import.Execute();
        return 0;
    }

    const uint8_t options = data[1];
    TOffline<TTImportCSV> import(WriteFile(data + 2, size - 2), false, schema->table, codePage);
    Skip(import);
    import.Headline = (options & 1) != 0;
    static const QString quoters[] = {QStringLiteral("'"), QStringLiteral("\""), QString()};
    static const QString delimiters[] = {QStringLiteral(";"), QStringLiteral(","), QStringLiteral("\t"),
                                         QStringLiteral("||")};
    static const QString terminators[] = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"),
                                          QStringLiteral("|\n")};
    import.Quoter = quoters[((options >> 1) & 3) % 3];
    import.Delimiter = delimiters[(options >> 3) & 3];
    import.RecordTerminator = terminators[(options >> 5) & 3];
    import.Escaper = options & 0x80 ? QString() : QStringLiteral("\\\"");
    const TCFields &fields = *schema->table.FieldList();
    for (int i = 0; i < fields.GetCount(); ++i)
        import.Fields.push_back({fields.GetField(i), (i * 5 + options) % 9});
    import.Execute();
    return 0;
}
