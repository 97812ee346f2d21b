#pragma once

// The statements that every provider must answer as the client library does: each test runs
// them in order on two connections and compares what a caller sees.

#include <QByteArray>

#include <vector>

namespace vx::test {

struct StatementCase {
    const char *what;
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

} // namespace vx::test
