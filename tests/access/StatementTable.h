/*
 * Gives tests a shared script of SQL statements and a way to turn each outcome into comparable
 * text. A test runs the setup statements on a connection, then passes the table's statements in
 * order to DumpStatement, which sends each one and walks through its results. Equal behaviour
 * shows as equal bytes, so comparing two connections means comparing two dumps. Both sides need
 * the same setup and the same earlier statements, because later cases read rows that earlier ones
 * wrote.
 */
#pragma once

// The statements that every provider must answer as the client library does: each test runs
// them in order on two connections and compares what a caller sees.

#include "access/MySQLLibrary.h"

#include <QByteArray>

#include <vector>

namespace vx::test {

struct StatementCase {
    const char *what;
    // A byte array with its own length, since one case carries a NUL byte that would end a C
    // string early.
    QByteArray sql;
};

// The tables the cases use. Without "TEMPORARY": a provider without a session (the tunnel)
// needs real tables, in a database of the test's own.
inline std::vector<QByteArray> StatementTableSetup(bool temporary)
{
    const QByteArray create = temporary ? "CREATE TEMPORARY TABLE " : "CREATE TABLE ";
    return {
        create + "t (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(20), n TINYINT)",
        create + "types (ti TINYINT, bu BIGINT UNSIGNED, dm DECIMAL(65,30), d2 DECIMAL(10,2),"
                 " f FLOAT, db DOUBLE, dt DATE, dt6 DATETIME(6), ts TIMESTAMP NULL, tm TIME(3), y YEAR,"
                 " vc VARCHAR(10) CHARACTER SET utf8mb4, vs VARCHAR(10) CHARACTER SET sjis, tx TEXT,"
                 " vb VARBINARY(300), bl BLOB, e ENUM('a','b'), st SET('x','y'), bt BIT(8), g POINT, j JSON, bw BIT(64), b3 BIT(3))",
    };
}

inline const std::vector<StatementCase> &StatementTable()
{
    // Order matters: the first insert gives t three rows, the next copies them to make six, and
    // the delete near the end keeps those with an id up to 3. In the warnings case 1000 is beyond
    // TINYINT, so INSERT IGNORE stores 127 and raises a warning instead of failing.
    static const std::vector<StatementCase> cases = {
        {"values and NULLs", "SELECT 1, NULL, 'abc', '', -1.5, 18446744073709551615"},
        {"insert id and affected rows", "INSERT INTO t (v, n) VALUES ('a', 1), ('b', 2), (NULL, 3)"},
        {"insert info", "INSERT INTO t (v) SELECT v FROM t"},
        {"update info", "UPDATE t SET n = n + 1 WHERE id > 2"},
        {"warnings", "INSERT IGNORE INTO t (n) VALUES (1000)"},
        {"rows of a table", "SELECT * FROM t ORDER BY id"},
        {"no rows", "SELECT * FROM t WHERE id < 0"},
        {"types", "INSERT INTO types VALUES (-128, 18446744073709551615, "
                  "'12345678901234567890123456789012345.123456789012345678901234567890', -1.5, 1.5, 0.1,"
                  " '2005-03-07', '2020-01-02 03:04:05.123456', '2005-03-07 14:05:00', '-12:30:05.5', 2024,"
                  " 'Жизнь', '表示', 'текст', 0x00FF41, 0x000102, 'b', 'x,y', b'10100101', POINT(1, 2),"
                  " '{\"a\": 1}', 0xFFFFFFFFFFFFFFFF, 5), (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
                  " NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"},
        {"every type", "SELECT * FROM types"},
        {"binary data with NUL bytes", "SELECT x'00410042', 'a\\0b', CAST(x'00' AS BINARY)"},
        {"NUL byte in the statement", QByteArray("SELECT 'a\0b' AS c", 18)},
        {"several results", "SELECT 1; SELECT 2, 3; UPDATE t SET n = 7 WHERE id = 1; SELECT 'last'"},
        {"error in a batch", "SELECT 1; SELEC 2; SELECT 3"},
        {"error", "SELECT * FROM no_such_table"},
        {"syntax error", "SELEC 1"},
        {"call", "CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END; CALL p(); DROP PROCEDURE p"},
        {"local file refused", "LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE t (v)"},
        {"delete", "DELETE FROM t WHERE id > 3"},
        {"big result", "SELECT seq, REPEAT('x', seq % 300) FROM seq_1_to_3000"},
    };
    return cases;
}

// Everything a caller can see of one statement text: each result's rows and columns, or its
// affected rows, insert id, warnings and info, or the error. Portable: only what every
// provider carries (no column types, lengths or warnings; the tunnel has none of them).
inline QByteArray DumpStatement(const TMySQLLibrary &lib, MYSQL *mysql, const QByteArray &sql, bool streamed = false,
                                bool portable = false)
{
    QByteArray out;
    const auto error = [&] {
        out += "error " + QByteArray::number(lib.mysql_errno(mysql)) + " " + lib.mysql_error(mysql) + "\n";
    };
    const auto warnings = [&] {
        return portable ? QByteArray() : " warnings " + QByteArray::number(lib.mysql_warning_count(mysql));
    };
    // The length goes along, so a NUL byte does not cut the statement. A failure here concerns the
    // first statement, and there is no result to read.
    if (lib.mysql_real_query(mysql, sql.constData(), sql.size()) != 0) {
        error();
        return out;
    }
    for (;;) {
        // Streaming takes rows off the connection as they are fetched; buffering reads them all
        // first. Both give null for a statement without rows and for a failure, and mysql_errno
        // below tells the two apart.
        MYSQL_RES *result = streamed ? lib.mysql_use_result(mysql) : lib.mysql_store_result(mysql);
        if (result) {
            const unsigned int columns = lib.mysql_num_fields(result);
            out += "columns " + QByteArray::number(columns) + "\n";
            while (MYSQL_ROW row = lib.mysql_fetch_row(result)) {
                const unsigned long *lengths = lib.mysql_fetch_lengths(result);
                out += "row";
                // Hex keeps NUL and other unprintable bytes visible: a, NUL, b becomes '610062'.
                // An empty string gives '' and so stays distinct from NULL.
                for (unsigned int c = 0; c < columns; ++c)
                    out += row[c] ? " '" + QByteArray(row[c], qsizetype(lengths[c])).toHex() + "'" : QByteArray(" NULL");
                out += "\n";
            }
            for (unsigned int c = 0; c < columns; ++c) {
                MYSQL_FIELD field;
                lib.NormalizeField(lib.mysql_fetch_field_direct(result, c), field);
                out += QByteArray("field ") + field.name + " " + field.table;
                // max_length is left out when streaming, because the client library works it out
                // only while buffering a result.
                if (!portable)
                    out += QByteArray(" ") + field.org_name + " " + field.org_table + " " + field.db + " "
                        + field.catalog + " type " + QByteArray::number(field.type) + " length "
                        + QByteArray::number(qulonglong(field.length)) + " flags " + QByteArray::number(field.flags)
                        + " decimals " + QByteArray::number(field.decimals) + " charset "
                        + QByteArray::number(field.charsetnr)
                        + (streamed ? QByteArray() : " max " + QByteArray::number(qulonglong(field.max_length)));
                out += "\n";
            }
            // Counted after the fetch loop, since a streamed result knows its row count only once
            // its last row is read.
            out += "rows " + QByteArray::number(lib.mysql_num_rows(result)) + warnings() + "\n";
            lib.mysql_free_result(result);
        } else if (lib.mysql_errno(mysql) != 0) {
            error();
        } else {
            const char *info = lib.mysql_info(mysql);
            // The signed cast prints the library's all-ones error value as -1.
            out += "ok affected " + QByteArray::number(qlonglong(lib.mysql_affected_rows(mysql))) + " insert id "
                + QByteArray::number(lib.mysql_insert_id(mysql)) + warnings() + " info " + (info ? info : "-") + "\n";
        }
        if (!lib.mysql_more_results(mysql))
            break;
        // 0 means another result is ready, -1 that none is left, and a positive value that the
        // next statement failed. For "SELECT 1; SELEC 2; SELECT 3" the dump holds the row of the
        // first statement, then one error, and the loop ends because the server stops at the
        // failure.
        const int next = lib.mysql_next_result(mysql);
        if (next > 0)
            error();
        if (next != 0)
            break;
    }
    return out;
}

} // namespace vx::test
