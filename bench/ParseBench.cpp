// Reading 2,000 varied CREATE TABLE texts (5 to 200 columns each) into table objects, against
// the server producing those texts for one batch of SHOW CREATE TABLE through the client library.
// The tables are made once (not timed) in a database of the bench's own.

#include "access/MySQLLibrary.h"
#include "bench/BenchSupport.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Engines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <mysql.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int Tables = 2000;
// Timed rounds; the warm-up comes on top of them.
constexpr int Rounds = 7;
// Dropped and made anew at each start, so it must never name a database whose content matters.
const char *const DatabaseName = "vx_parse_bench";

// Doubles each backtick inside the name, so that it cannot end the quoting: tick`11 becomes
// `tick``11`.
std::string Quote(const std::string &name)
{
    std::string quoted = "`";
    for (const char c : name) {
        if (c == '`')
            quoted += '`';
        quoted += c;
    }
    return quoted + '`';
}

// What a column form allows in the keys of its table.
enum Use : std::uint8_t { uNone, uKey, uPrefix, uFullText };

// The text that follows a column's name, and which list of key candidates the column joins in
// MakeTable.
struct Form {
    const char *Sql;
    Use Usable;
};

// Column forms beside the first column, which is always an int `c1` (the generated columns
// refer to it, the partitioning too), and an AUTO_INCREMENT `id` on some tables.
const Form Forms[] = {
    {"int(11) NOT NULL DEFAULT 0", uKey},
    {"varchar(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL DEFAULT 'x''y'", uPrefix},
    {"decimal(10,2) DEFAULT 1.50", uKey},
    {"timestamp NOT NULL DEFAULT current_timestamp() ON UPDATE current_timestamp()", uKey},
    {"datetime(6)", uKey},
    {"enum('a','b','it''s')", uNone},
    {"set('x','y')", uNone},
    {"bit(3) DEFAULT b'101'", uNone},
    {"text COMPRESSED", uNone},
    {"json", uNone},
    {"int GENERATED ALWAYS AS (`c1` + 1) VIRTUAL", uNone},
    {"int INVISIBLE", uNone},
    {"uuid", uKey},
    {"inet6", uKey},
    {"blob", uNone},
    {"double unsigned", uNone},
    {"char(3) COMMENT 'x'", uKey},
    {"varchar(32) DEFAULT NULL COMMENT 'a ''quoted'' note; with, commas (and parens)'", uPrefix},
    {"bigint(20) unsigned zerofill NOT NULL DEFAULT 42", uKey},
    {"text CHARACTER SET latin1 COLLATE latin1_german1_ci", uFullText},
    {"text", uFullText},
    {"tinyint(1) NOT NULL DEFAULT 1", uKey},
    {"date DEFAULT '2020-02-29'", uKey},
    {"time(3) DEFAULT '12:34:56.789'", uNone},
    {"float(7,3) DEFAULT -0.5", uNone},
    {"varbinary(16) DEFAULT 'ab'", uKey},
    {"int GENERATED ALWAYS AS (`c1` * 2) STORED", uNone},
    {"year(4)", uNone},
    {"mediumtext NOT NULL", uNone},
    {"point DEFAULT NULL", uNone},
    {"smallint(6) DEFAULT NULL COMMENT 'Größe, \"Maß\"'", uKey},
    {"longblob", uNone},
    {"varchar(20) DEFAULT 'a\\\\b\\n'", uPrefix},
};

// Columns is the count the parser must find again at the end of main; it includes `c1` and, where
// there is one, `id`.
struct Table {
    std::string Name;
    int Columns = 0;
    std::string Create;
};

// Now and then a name that needs quoting: spaces, a backtick, letters beyond ASCII, a keyword.
std::string ColumnName(int i)
{
    if (i == 7)
        return "order";
    // The number in the name keeps the columns of a table distinct: 28 gives "size 28 Größe", 34
    // gives "tick`34". Number 1 is not asked for, as `c1` is written by hand.
    switch (i % 23) {
    case 5: return "size " + std::to_string(i) + " Größe";
    case 11: return "tick`" + std::to_string(i);
    default: return "c" + std::to_string(i);
    }
}

// The tests run in order and the first match wins: 213 fits both the second and the third and
// becomes "space t213". The number in each name keeps the tables distinct.
std::string TableName(int i)
{
    if (i % 100 == 37)
        return "tick`t" + std::to_string(i);
    if (i % 50 == 13)
        return "space t" + std::to_string(i);
    if (i % 70 == 3)
        return "Tåbelle_" + std::to_string(i);
    return "t" + std::to_string(i);
}

// Builds one random statement that the server must accept, so the choices depend on each other.
// All draws come from the one generator in a fixed order: adding, removing or moving a pick
// changes this table and those after it, and with them the measured load.
Table MakeTable(std::mt19937 &rng, int number)
{
    // Gives 0 to n - 1. The n must not be 0, which is why the key lists are tested for being empty
    // before a pick from them.
    const auto pick = [&rng](unsigned int n) { return int(rng() % n); };
    Table table;
    table.Name = TableName(number);
    // The pick gives 0 to 195, hence 5 to 200 columns.
    table.Columns = 5 + pick(196);

    // Of the 20 values, 0 to 13 are InnoDB, 14 to 16 MyISAM and 17 to 19 Aria; later tests on the
    // roll rely on these bounds.
    const int engineRoll = pick(20);
    const char *engine = engineRoll < 14 ? "InnoDB" : engineRoll < 17 ? "MyISAM" : "Aria";
    const bool innodb = engineRoll < 14;
    const int partitioning = pick(10) < 2 ? 1 + pick(2) : 0; // 1 HASH, 2 RANGE
    const bool autoIncrement = pick(3) == 0;
    // An AUTO_INCREMENT column has to be in a key, so such a table always gets a primary key. The
    // last pick is drawn only when neither of the first two conditions holds.
    const bool primary = autoIncrement || partitioning || pick(3) != 0;

    std::vector<std::string> lines;
    std::vector<std::string> keyable, prefixable, fullText;
    // Generated columns may not refer to an AUTO_INCREMENT column: that one is `id`, beside.
    lines.push_back("  `c1` int(11) NOT NULL");
    if (autoIncrement)
        lines.push_back("  `id` int(11) NOT NULL AUTO_INCREMENT");
    // The columns already written count too: with 5 columns and an `id`, the loop adds numbers 3,
    // 4 and 5; without it, 2 to 5.
    for (int i = autoIncrement ? 3 : 2; i <= table.Columns; ++i) {
        const Form *form = &Forms[pick(std::size(Forms))];
        if (partitioning && std::string_view(form->Sql).starts_with("point"))
            form = &Forms[0]; // partitioned tables hold no spatial columns
        const std::string name = ColumnName(i);
        lines.push_back("  " + Quote(name) + ' ' + form->Sql);
        switch (form->Usable) {
        case uKey: keyable.push_back(name); break;
        case uPrefix: prefixable.push_back(name); break;
        case uFullText: fullText.push_back(name); break;
        case uNone: break;
        }
    }

    // A partitioned table's unique keys must hold the partitioning column; it has no FULLTEXT.
    if (autoIncrement)
        lines.push_back(partitioning ? "  PRIMARY KEY (`id`,`c1`)" : "  PRIMARY KEY (`id`)");
    else if (primary)
        lines.push_back("  PRIMARY KEY (`c1`)");
    // On a partitioned table `c1` is appended to the picked column, as in (`c9`, `c1`); without
    // partitions the picked column stands alone.
    if (!keyable.empty() && pick(2) == 0)
        lines.push_back("  UNIQUE KEY `u_" + std::to_string(number) + "` (" + Quote(keyable[pick(keyable.size())]) +
                        (partitioning ? ", `c1`)" : ")"));
    if (!prefixable.empty() && pick(3) != 0)
        lines.push_back("  KEY `p_" + std::to_string(number) + "` (" + Quote(prefixable[pick(prefixable.size())]) +
                        "(10))");
    if (!keyable.empty() && pick(3) == 0)
        lines.push_back("  KEY `d_" + std::to_string(number) + "` (" + Quote(keyable[pick(keyable.size())]) +
                        " DESC, `c1`)");
    // Rolls below 17 are InnoDB and MyISAM, so an Aria table gets no full-text key.
    if (!fullText.empty() && !partitioning && engineRoll < 17 && pick(8) == 0)
        lines.push_back("  FULLTEXT KEY `f_" + std::to_string(number) + "` (" + Quote(fullText[pick(fullText.size())]) +
                        ')');
    if (pick(6) == 0)
        lines.push_back("  CONSTRAINT `chk_" + std::to_string(number) + "` CHECK (`c1` >= 0)");
    if (pick(10) == 0)
        lines.push_back("  CHECK (`c1` <> 13 or `c1` is null)");

    // The database is part of the name, so the statement does not depend on a current database.
    std::string sql = "CREATE TABLE " + Quote(DatabaseName) + '.' + Quote(table.Name) + " (\n";
    // Each line but the last ends with a comma.
    for (size_t i = 0; i < lines.size(); ++i)
        sql += lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
    sql += ") ENGINE=";
    sql += engine;
    if (autoIncrement)
        sql += " AUTO_INCREMENT=" + std::to_string(1000 + number);
    // Draws 2 and 3 name no character set, and the table takes the database's utf8mb4.
    switch (pick(4)) {
    case 0: sql += " DEFAULT CHARSET=latin1"; break;
    case 1: sql += " DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci"; break;
    default: break;
    }
    // The row format has to suit the engine: PAGE belongs to Aria, and PACK_KEYS goes to MyISAM
    // alone.
    if (pick(3) == 0)
        sql += innodb            ? " ROW_FORMAT=DYNAMIC"
               : engineRoll < 17 ? " ROW_FORMAT=DYNAMIC PACK_KEYS=1"
                                 : " ROW_FORMAT=PAGE";
    if (innodb && pick(8) == 0)
        sql += " STATS_PERSISTENT=0";
    if (!innodb && pick(4) == 0)
        sql += " CHECKSUM=1";
    // For table 12 the stored comment reads: table '12'; (with) "quotes". The semicolon, quotes
    // and parentheses are there to be read as text, not as the end of something.
    if (pick(4) == 0)
        sql += " COMMENT='table ''" + std::to_string(number) + "''; (with) \"quotes\"'";
    if (partitioning == 1)
        sql += "\n PARTITION BY HASH (`c1`) PARTITIONS 4";
    else if (partitioning == 2)
        sql += "\n PARTITION BY RANGE (`c1`) (PARTITION p0 VALUES LESS THAN (100), PARTITION p1 VALUES LESS THAN "
               "(1000), PARTITION p2 VALUES LESS THAN MAXVALUE)";
    // The semicolon lets main join many of these into one batch.
    table.Create = sql + ";\n";
    return table;
}

// An entry starts as a failure: not parsed, and with a count that no table has.
struct Outcome {
    bool Parsed = false;
    int Columns = -1;
    std::string Error;
};

} // namespace

// Makes the tables, fetches their texts once through the peer, then times parsing those texts
// against fetching them again. The figures are printed before the check of the results, so a
// failed check shows in the exit code and not in the ratio.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto server = vx::bench::TestServer();
    MYSQL *mysql = vx::bench::PlainConnect(server);

    // Setup: the tables, made in batches.
    std::mt19937 rng(20261215);
    // Table number i sits at index i - 1. The texts, names and outcomes below follow the same
    // order and are matched by index alone.
    std::vector<Table> tables;
    tables.reserve(Tables);
    for (int i = 1; i <= Tables; ++i)
        tables.push_back(MakeTable(rng, i));
    QElapsedTimer setupTimer;
    setupTimer.start();
    // Only the bench's private server: the table files need not reach the disk at once.
    vx::bench::RunAll(mysql, "SET GLOBAL innodb_flush_log_at_trx_commit=0; DROP DATABASE IF EXISTS " + Quote(DatabaseName) +
                      "; CREATE DATABASE " + Quote(DatabaseName) + " DEFAULT CHARSET=utf8mb4;");
    constexpr int Batch = 50;
    // 40 batches of 50 tables; the std::min keeps the last one in range should the total stop
    // being a multiple of 50.
    for (int first = 0; first < Tables; first += Batch) {
        std::string sql;
        for (int i = first; i < std::min(first + Batch, Tables); ++i)
            sql += tables[size_t(i)].Create;
        vx::bench::RunAll(mysql, sql);
    }
    qint64 columns = 0;
    for (const Table &table : tables)
        columns += table.Columns;
    std::printf("parse setup %d tables, %lld columns made in %.1f s\n", Tables, (long long)columns,
                double(setupTimer.elapsed()) / 1000.0);

    // Built once, outside the timed part, and in the order of the tables, so that the n-th result
    // belongs to the n-th table.
    std::string batch;
    for (const Table &table : tables)
        batch += "SHOW CREATE TABLE " + Quote(DatabaseName) + '.' + Quote(table.Name) + ";";

    // The peer: the server's texts of all tables, one batch, kept in memory.
    std::vector<std::string> fetched;
    const auto peer = [&] {
        fetched.clear();
        fetched.reserve(Tables);
        if (mysql_real_query(mysql, batch.data(), static_cast<unsigned long>(batch.size())) != 0)
            throw std::runtime_error(std::string("peer: ") + mysql_error(mysql));
        // mysql_next_result gives 0 while another result follows, -1 after the last one and a
        // positive number on an error. Each result must be taken before the next is asked for.
        for (int status = 0; status == 0;) {
            MYSQL_RES *result = mysql_store_result(mysql);
            if (!result)
                throw std::runtime_error(std::string("peer: ") + mysql_error(mysql));
            MYSQL_ROW row = mysql_fetch_row(result);
            const unsigned long *lengths = mysql_fetch_lengths(result);
            // Without a row there are no lengths either, so this comes before both are used.
            if (!row || mysql_num_fields(result) < 2)
                throw std::runtime_error("peer: no CREATE text");
            // The second column holds the CREATE text. It is copied with its length before the
            // result is freed, because the row's memory belongs to the result.
            fetched.emplace_back(row[1], lengths[1]);
            mysql_free_result(result);
            status = mysql_next_result(mysql);
            if (status > 0)
                throw std::runtime_error(std::string("peer: ") + mysql_error(mysql));
        }
        if (fetched.size() != size_t(Tables))
            throw std::runtime_error("peer: texts missing");
    };
    // This untimed call fetches the texts that our side will parse.
    peer();
    std::vector<QString> texts, names;
    qint64 bytes = 0;
    for (size_t i = 0; i < fetched.size(); ++i) {
        // Converted here, so that the timed parsing starts from a ready QString.
        texts.push_back(QString::fromStdString(fetched[i]));
        names.push_back(QString::fromStdString(tables[i].Name));
        bytes += qint64(fetched[i].size());
    }

    // Ours: a model connection to the same server and the database's object.
    vx::TCConnection connection;
    if (!connection.ConnectWith(vx::ltDLL, vx::DefaultClientLibraryName, server.Host, server.User, server.Password,
                                QString::fromUtf8(DatabaseName), quint16(server.Port), 20, false, false))
        throw std::runtime_error("ours: no connection");
    vx::TCDatabase *database = connection.DatabaseByName(QString::fromUtf8(DatabaseName));
    if (!database)
        throw std::runtime_error("ours: the bench database is not in the connection's list");
    // Without the engines the run ends here, before a round is timed.
    if (!connection.Engines || !connection.EngineByName(QStringLiteral("InnoDB")))
        throw std::runtime_error("ours: the connection's engines cannot be read");

    // Keeps a round's tables alive past its timing. They are built on the connection's database
    // object; being declared after the connection, they also go before it.
    std::vector<std::unique_ptr<vx::TCBaseTable>> parsed;
    // Written anew in each round, so the check at the end sees the state after the last one.
    std::vector<Outcome> outcomes(texts.size());
    const auto ours = [&] {
        for (size_t i = 0; i < texts.size(); ++i) {
            auto table = std::make_unique<vx::TCBaseTable>(database, names[i]);
            Outcome &outcome = outcomes[i];
            // A text that raises is noted and the loop goes on, so one bad text does not end the
            // round.
            try {
                outcome.Parsed = table->ParseCreateTable(texts[i]);
                outcome.Columns = table->GetBaseFields()->GetCount();
            } catch (const std::exception &error) {
                outcome.Parsed = false;
                outcome.Error = error.what();
            }
            parsed.push_back(std::move(table));
        }
    };

    // Alternating rounds after one warm-up of each; the objects of a round are freed untimed.
    std::vector<double> oursTimes, peerTimes;
    // Round -1 is the warm-up: it runs both sides, but its times are not kept.
    for (int round = -1; round < Rounds; ++round) {
        parsed.clear();
        parsed.reserve(texts.size());
        QElapsedTimer timer;
        timer.start();
        ours();
        const double o = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        peer();
        const double p = double(timer.nsecsElapsed()) / 1e9;
        if (round >= 0) {
            oursTimes.push_back(o);
            peerTimes.push_back(p);
        }
    }
    const double o = vx::bench::Median(oursTimes), p = vx::bench::Median(peerTimes);
    std::printf("parse texts %zu, %.1f MB, %lld columns\n", texts.size(), double(bytes) / 1e6, (long long)columns);
    std::printf("parse ours %.6f s\nparse peer %.6f s\n", o, p);
    // Below 1 means that parsing is faster than fetching: 0.1 s against 0.4 s prints 0.250.
    std::printf("parse ratio %.3f\n", o / p);
    // Puts the figures out before the failures are written to the other stream.
    std::fflush(stdout);

    // Every text must have been read whole: parsed, and with the columns it was made with.
    int failed = 0;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const Outcome &outcome = outcomes[i];
        if (outcome.Parsed && outcome.Columns == tables[i].Columns)
            continue;
        // All failures are counted, but only the first five are described.
        if (++failed <= 5)
            std::fprintf(stderr, "parse: table %s: %s, %d of %d columns%s%s\n", Quote(tables[i].Name).c_str(),
                         outcome.Parsed ? "parsed" : "not parsed", outcome.Columns, tables[i].Columns,
                         outcome.Error.empty() ? "" : ", ", outcome.Error.c_str());
    }
    parsed.clear();
    mysql_close(mysql);
    if (failed) {
        std::fprintf(stderr, "parse FAILED: %d of %zu CREATE texts were not read whole\n", failed, outcomes.size());
        return 1;
    }
    return 0;
}
