// 1,000,000 rows of 10 columns read forward-only through the built-in client (ltDirect)
// against the client library (ltDLL), every value taken as text; plain and compressed.
// The raw figures (the provider's own fetch loop, no dataset) show how much of the
// difference is the provider's.

#include "access/MySQLQuery.h"
#include "bench/BenchSupport.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Runs one SELECT over a pair of connections, one per provider, first through the dataset class
// and then through the provider's bare calls. Run opens the pair, hands a Walk on each to the
// benchmark helper, then compares the character totals and prints the medians of the raw loops.
// The passes share these connections, so a streamed result has to be read to its end and freed
// before the next statement.
const QString Select = QStringLiteral(
    "SELECT seq, seq * 3 AS triple, seq % 1000 AS small, CAST(seq / 7 AS DECIMAL(12,3)) AS dec3, "
    "DATE('2020-01-01') + INTERVAL (seq % 3000) DAY AS day, "
    "TIMESTAMP('2020-01-01 00:00:00') + INTERVAL seq SECOND AS moment, "
    "CONCAT('name ', seq) AS name, LEFT(MD5(seq), 12) AS hash, seq * 1.5 AS half, 'x' AS flag "
    "FROM seq_1_to_1000000");
// Must match the upper end of the sequence table in Select, as both read loops check their row
// count against it.
constexpr qint64 Rows = 1000000;

std::unique_ptr<vx::TMySQLConnection> Open(const vx::bench::Server &server, vx::TMySQLLibraryType type,
                                           bool compression)
{
    // any database serves the sequence tables
    return vx::bench::OpenConnection(server, type, compression, QStringLiteral("mysql"));
}

// Returns the summed length of the values as text, which lets Run compare the two providers;
// throws when the row count is off.
qint64 Walk(vx::TMySQLConnection &connection)
{
    vx::TMySQLQuery query;
    query.SetConnection(&connection);
    query.SetCommandText(Select);
    query.Open();
    qint64 rows = 0, characters = 0;
    for (; !query.Eof(); query.Next(), ++rows)
        for (const auto &field : query.Fields())
            characters += field->AsString().size();
    if (rows != Rows)
        throw std::runtime_error("rows missing");
    return characters;
}

// The provider's entries alone: a streamed result, every row and its lengths.
double RawSeconds(vx::TMySQLConnection &connection)
{
    // The calls go through the connection's own library entries, so one loop serves both
    // providers.
    const vx::TMySQLLibrary &lib = *connection.Lib();
    vx::MYSQL *mysql = connection.GetHandle();
    const QByteArray sql = Select.toUtf8();
    QElapsedTimer timer;
    timer.start();
    if (lib.mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        throw std::runtime_error(lib.mysql_error(mysql));
    vx::MYSQL_RES *result = lib.mysql_use_result(mysql);
    if (!result)
        throw std::runtime_error(lib.mysql_error(mysql));
    const unsigned int columns = lib.mysql_num_fields(result);
    qint64 rows = 0;
    unsigned long bytes = 0;
    // A null row means either the end or an error; the row count check after the loop catches a
    // result cut short.
    while (vx::MYSQL_ROW row = lib.mysql_fetch_row(result)) {
        const unsigned long *lengths = lib.mysql_fetch_lengths(result);
        // A NULL column has a null pointer and adds nothing.
        for (unsigned int c = 0; c < columns; ++c)
            bytes += row[c] ? lengths[c] : 0;
        ++rows;
    }
    lib.mysql_free_result(result);
    if (rows != Rows || bytes == 0)
        throw std::runtime_error("rows missing");
    return double(timer.nsecsElapsed()) / 1e9;
}

// Sorts three timings and takes the middle one: 0.9, 0.7, 0.8 becomes 0.7, 0.8, 0.9 and gives 0.8.
double MedianRaw(vx::TMySQLConnection &connection)
{
    std::vector<double> times;
    for (int i = 0; i < 3; ++i)
        times.push_back(RawSeconds(connection));
    std::sort(times.begin(), times.end());
    return times[1];
}

void Run(const char *name, const vx::bench::Server &server, bool compression)
{
    const auto direct = Open(server, vx::ltDirect, compression);
    const auto library = Open(server, vx::ltDLL, compression);
    // Otherwise the library could end up measured against itself.
    if (direct->Lib()->LibraryType != vx::ltDirect)
        throw std::runtime_error("not the built-in provider");
    // Each slot holds its side's latest walk, since the lambdas assign rather than add.
    qint64 characters[2] = {};
    vx::bench::Compare(
        name, 3, [&] { characters[0] = Walk(*direct); }, [&] { characters[1] = Walk(*library); },
        [&] {
            if (characters[0] != characters[1])
                throw std::runtime_error("the providers read different values");
            const double ours = MedianRaw(*direct), peer = MedianRaw(*library);
            // The ratio is ours over peer: 1.2 s against 1.5 s prints 0.800, so below 1 the
            // built-in client is faster.
            std::printf("%s raw ours %.6f s\n%s raw peer %.6f s\n%s raw ratio %.3f\n", name, ours, name, peer,
                        name, ours / peer);
        });
}

} // namespace

int main()
{
    const auto server = vx::bench::TestServer();
    // Compressed first: the last line stays "native ratio R".
    Run("native compressed", server, true);
    Run("native", server, false);
    return 0;
}
