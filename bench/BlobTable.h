#pragma once

// The one-row tables of the blob benchmarks: large values stored once through the client library,
// and a client window that shows such a table in its data browser.

#include "bench/BenchSupport.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace vx {
class TDBMySQLGrid;
class TWClient;
class TSSession;
class TWMain;
} // namespace vx

namespace vx::bench {

// Raises the server's packet limit to 1 GiB, for values of a hundred megabytes; connections made
// afterwards take it.
void RaisePacketLimit(const Server &server);
// database.t made anew with the columns' definitions and the one row (1, values...); the values go
// as escaped strings through a connection of its own.
void StoreRow(const Server &server, const char *database, const std::string &columns,
              const std::vector<QByteArray> &values);

// The address of a database's object list on that server: a window opened there reads no table,
// whatever the session's last window showed.
QString DatabaseAddress(const Server &server, const QString &database);
// Shows database.t in the client window's data browser, as choosing its node and the data view
// does, until its rows are fetched; raises when they do not come.
void BrowseTable(TWClient &client, const QString &database, int rows);

// The grid's column headed by that name; raises when there is none.
int ColumnOf(const TDBMySQLGrid &grid, const QString &name);

} // namespace vx::bench
