#pragma once

// The tests of tools that write "~VX" temporary files: a temporary folder of the test's own
// (other tests make such files at the same time), the files in it, and the tables and LOAD DATA
// statements of the tool's connection.

#include "access/MySQLQuery.h"
#include "tests/model/TableFixture.h"

#include <QDir>
#include <QTemporaryDir>

namespace vx::test {

class ImportFixture : public TableFixture {
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        oldTemp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
    }
    void TearDown() override
    {
        if (oldTemp_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp_);
        TableFixture::TearDown();
    }

    // The model's table, read again.
    TCTable &Table(const QString &name)
    {
        connection->Invalidate();
        database = connection->DatabaseByName(db.Name());
        TCTable *table = database->TableByName(name);
        EXPECT_NE(table, nullptr);
        EXPECT_NE(table->GetFields(), nullptr);
        return *table;
    }
    static QStringList TempFiles()
    {
        return QDir(QDir::tempPath()).entryList({QStringLiteral("~VX*")}, QDir::Files | QDir::Hidden);
    }
    // LOAD DATA statements of the tool's own session: other tests load files at the same time.
    qint64 LoadsSoFar()
    {
        TMySQLQuery query;
        EXPECT_TRUE(connection->RunSQL(&query, QStringLiteral("SHOW SESSION STATUS LIKE 'Com_load'")));
        return query.Eof() ? -1 : query.Fields().at(1)->AsString().toLongLong();
    }

    QTemporaryDir temp;

private:
    QByteArray oldTemp_;
};

} // namespace vx::test
