#pragma once

// A model connection to the test server with a database of the test's own, and base tables of
// the model in it.

#include "access/MySQLMonitor.h"
#include "model/BaseTable.h"
#include "model/Database.h"
#include "model/Engines.h"
#include "tests/model/ModelFixture.h"

namespace vx::test {

class TableFixture : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        connection = std::make_unique<TCConnection>(session_, [](TSSession &, bool) { return true; });
        bool cancelled = false;
        ASSERT_TRUE(connection->Connect(db.Name(), cancelled));
        database = connection->DatabaseByName(db.Name());
        ASSERT_NE(database, nullptr);
    }
    void TearDown() override
    {
        tables.clear();
        connection.reset();
        ModelFixture::TearDown();
    }

    TCBaseTable *NewTable(const QString &name, const QString &engine = QStringLiteral("InnoDB"),
                          TCDatabase *in = nullptr)
    {
        tables.push_back(std::make_unique<TCBaseTable>(in ? in : database, name));
        tables.back()->Engine = connection->EngineByName(engine);
        return tables.back().get();
    }
    // The server's own type text of a column.
    QString ColumnType(const QString &table, const QString &column = QStringLiteral("c"))
    {
        return side.Value(QStringLiteral("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='%1' "
                                         "AND TABLE_NAME='%2' AND COLUMN_NAME='%3'")
                              .arg(db.Name(), table, column));
    }
    QString CreateText(const QString &table)
    {
        QString quoted = table;
        quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
        return side.Query(QStringLiteral("SHOW CREATE TABLE `%1`.`%2`").arg(db.Name(), quoted)).at(0).at(1);
    }

    // A script run in the test's database through the second connection.
    void Run(const QString &sql)
    {
        side.Query(QStringLiteral("USE `%1`").arg(db.Name()));
        side.Query(sql);
    }
    // How often the text stands in the SQL log.
    qsizetype Sent(const QString &text) const { return connection->Monitor->CacheText().count(text); }

    TestDatabase db;
    SideConnection side;
    std::unique_ptr<TCConnection> connection;
    TCDatabase *database = nullptr;
    std::vector<std::unique_ptr<TCBaseTable>> tables;
};

} // namespace vx::test
