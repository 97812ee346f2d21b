#pragma once

// A database of the test's own, a connection on it, and a second line to the server for
// setting up tables and reading back what the datasets wrote.

#include "access/MySQLDataSet.h"
#include "tests/access/ConnectionFixture.h"

#include <memory>

namespace vx::test {

class DataSetFixture : public DatabaseFixture {
protected:
    SideConnection side;

    void Exec(const QString &sql) { side.Query(QStringLiteral("USE `%1`; ").arg(db.Name()) + sql); }
    std::unique_ptr<TMySQLDataSet> Open(const QString &sql, TMySQLConnection *on = nullptr)
    {
        auto dataSet = std::make_unique<TMySQLDataSet>();
        dataSet->SetConnection(on ? on : connection.get());
        dataSet->SetCommandText(sql);
        dataSet->Open();
        return dataSet;
    }
    // The table's rows as the server holds them, "a|b" per row, sorted.
    QStringList Rows(const QString &table)
    {
        QStringList rows;
        for (const QStringList &row : side.Query(QStringLiteral("SELECT * FROM `%1`.`%2`").arg(db.Name(), table))) {
            QStringList values;
            for (const QString &value : row)
                values << (value.isNull() ? QStringLiteral("NULL") : value);
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        return rows;
    }
};

} // namespace vx::test
