/*
 * Makes a one-row table of large values and shows it in a client window. StoreRow builds the row
 * as a single INSERT, so RaisePacketLimit must come first when the values exceed the server's
 * packet limit. BrowseTable then selects the table in a window and waits for its rows, after which
 * ColumnOf finds a column by its heading.
 */
#include "bench/BlobTable.h"

#include "access/MySQLDataSet.h"
#include "app/base/ClientLayout.h"
#include "app/client/WClient.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/NavigatorPane.h"
#include "bench/BenchMain.h"
#include "settings/URI.h"

#include <mysql.h>

#include <stdexcept>

namespace vx::bench {

void RaisePacketLimit(const Server &server)
{
    ::MYSQL *mysql = PlainConnect(server);
    RunAll(mysql, "SET GLOBAL max_allowed_packet = 1073741824");
    mysql_close(mysql);
}

void StoreRow(const Server &server, const char *database, const std::string &columns,
              const std::vector<QByteArray> &values)
{
    ::MYSQL *mysql = PlainConnect(server);
    const std::string db(database);
    // MyISAM: InnoDB's redo log would have to grow for a hundred megabytes in one statement.
    RunAll(mysql, "DROP DATABASE IF EXISTS `" + db + "`; CREATE DATABASE `" + db + "`; CREATE TABLE `" + db +
                      "`.t (" + columns + ") ENGINE=MyISAM");
    std::string insert = "INSERT INTO `" + db + "`.t VALUES (1";
    for (const QByteArray &value : values) {
        insert.append(", '");
        const std::size_t at = insert.size();
        // Escaping can double every byte and adds a terminating NUL, so 3 bytes need room for 7.
        // The value is escaped in place to avoid a second large buffer, then the string is cut to
        // the length returned: a'b becomes 4 bytes.
        insert.resize(at + 2 * std::size_t(value.size()) + 1);
        const unsigned long length =
            mysql_real_escape_string(mysql, insert.data() + at, value.constData(), static_cast<unsigned long>(value.size()));
        insert.resize(at + length);
        insert.push_back('\'');
    }
    insert.push_back(')');
    RunAll(mysql, insert);
    mysql_close(mysql);
}

QString DatabaseAddress(const Server &server, const QString &database)
{
    TUURI address;
    address.Scheme = QStringLiteral("mysql");
    address.Host = server.Host;
    // The address leaves out the usual port 3306.
    if (server.Port != 3306)
        address.Port = quint16(server.Port);
    address.SetView(QStringLiteral("objects"));
    address.SetDatabase(database);
    return address.GetAddress();
}

void BrowseTable(TWClient &client, const QString &database, int rows)
{
    client.Navigator()->SelectNode(kind::Table, database, QStringLiteral("t"));
    client.SetView(vwDataBrowser);
    // Grid and data set are tested on each poll, since they may not exist until the view is built.
    // The exact row count tells a finished fetch from a partial one.
    const auto fetched = [&client, rows] {
        TDBMySQLGrid *grid = client.DataBrowser()->Grid();
        return grid && grid->DataSet() && grid->DataSet()->Active() && grid->DataSet()->RecordCount() == rows;
    };
    if (!WaitFor(600000, fetched))
        throw std::runtime_error("ours: the table's rows did not show");
}

int ColumnOf(const TDBMySQLGrid &grid, const QString &name)
{
    for (int column = 0; column < grid.model()->columnCount(); ++column)
        if (grid.model()->headerData(column, Qt::Horizontal).toString() == name)
            return column;
    throw std::runtime_error("ours: no column " + name.toStdString());
}

} // namespace vx::bench
