#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "access/MySQLLibrary.h"

namespace vx {
class TMySQLConnection;
}
struct st_mysql;

namespace vx::bench {

struct Server {
    QString Host, User, Password;
    unsigned int Port = 0;
};
// The server that bench/run.sh started (VX_TEST_* variables).
Server TestServer();
// Points a connection at that server through the client library.
void Configure(TMySQLConnection &connection, const Server &server);
// A connection to that server, open, through this provider (raises when another answers).
std::unique_ptr<TMySQLConnection> OpenConnection(const Server &server, TMySQLLibraryType type, bool compression,
                                                 const QString &database = QString());

// A plain client-library connection to that server (UTF-8, several statements at once), the
// peer's side and the setup's; raises when it cannot connect.
::st_mysql *PlainConnect(const Server &server);
// Runs a multi-statement string to its end; the first failing statement raises.
void RunAll(::st_mysql *mysql, const std::string &sql);
// A database of that many small InnoDB tables t00000, t00001 ... (three columns, a key), made in
// batches of multi-statement scripts; kept when an earlier run left it complete.
void MakeTables(::st_mysql *mysql, const char *database, int tables);
// The number in the first column of the first row of a query; -1 for none.
long long QueryNumber(::st_mysql *mysql, const std::string &sql);
// The table t of that many rows x 10 columns of mixed types (numbers, decimals, doubles, texts
// with "é", quotes and a backslash, dates, bytes, NULLs) in the database, made from the sequence
// engine; kept when an earlier run left it complete.
void MakeMixedTable(::st_mysql *mysql, const char *database, int rows);

// The options that point a client program of the server's package at that server the way our side
// connects: TCP, no TLS (the server offers it, the clients would take it).
QStringList PeerOptions(const Server &server);
// The environment for such a program, with the password (never on its command line).
QProcessEnvironment PeerEnvironment(const Server &server);

// Runs a client program of the server's package (mariadb, mariadb-dump) against that server,
// the password in its environment, stdin from input and stdout to output when given; raises
// when it fails.
void RunClient(const Server &server, const QString &program, const QStringList &arguments, const QString &input,
               const QString &output);

// The command-line client started once and fed statements through a pipe, as a user types them
// into a client already logged in: for peers of work that ours does in a session already open.
class ClientSession {
public:
    explicit ClientSession(const Server &server);
    ~ClientSession();
    ClientSession(const ClientSession &) = delete;
    ClientSession &operator=(const ClientSession &) = delete;
    // Runs the statements and returns once the client has printed all their results.
    void Run(const QString &statements);
    void Run(const QByteArray &statements); // UTF-8

private:
    QProcess Process;
    int Round = 0;
};

// A dump of about targetBytes in UTF-8: comment lines, long INSERTs whose strings hold ";", escaped
// quotes and comment marks, and now and then a routine whose body holds ";". Wide: with 2-, 3- and
// 4-byte characters and block comments. statements: how many it holds.
QString DumpScript(qint64 targetBytes, bool wide, qsizetype &statements);

// Runs a benchmark's data set-up and prints "Name setup What in S s".
void TimedSetup(const char *name, const std::string &what, const std::function<void()> &make);

// The middle value (the upper one of an even count).
double Median(std::vector<double> values);

// The process's /proc/self/status field in KiB (VmRSS:, VmHWM:); -1 when unreadable.
long StatusKiB(const char *field);
// Lowers the peak (VmHWM) to the present resident size.
void ResetPeak();

// Runs ours and the peer once each, then alternately that many times; the median of the seconds
// each returned, ours first.
std::pair<double, double> MedianSeconds(int rounds, const std::function<double()> &ours,
                                        const std::function<double()> &peer);

// Runs ours and the peer alternately Rounds times and prints the median seconds of each,
// then whatever Report prints, then the line "Name ratio R".
void Compare(const char *name, int rounds, const std::function<void()> &ours,
             const std::function<void()> &peer, const std::function<void()> &report = {});

// One side of a comparison whose rounds need an untimed step before (an empty target) or after
// (a check of the result); only Work is timed.
struct Side {
    std::function<void()> Before;
    std::function<void()> Work;
    std::function<void()> After;
};
void Compare(const char *name, int rounds, const Side &ours, const Side &peer,
             const std::function<void()> &report = {});

} // namespace vx::bench
