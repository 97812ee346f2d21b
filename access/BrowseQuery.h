#pragma once

// What the data browser asks of one table: a condition, an order and a page of rows. A plain
// value: the browser edits it, the table's dataset turns it into its SELECT.

#include <QList>
#include <QString>

#include <functional>

namespace vx {

struct TBrowseOrder {
    QString Column;
    bool Ascending = true;
    bool operator==(const TBrowseOrder &) const = default;
};

struct TBrowseQuery {
    // One WHERE condition as typed; empty: every row.
    QString Filter;
    // Empty: the rows as the server gives them.
    QList<TBrowseOrder> Sort;
    // Above 0: a page of that many rows, starting after Offset rows.
    qint32 Limit = 0;
    qint32 Offset = 0;

    bool operator==(const TBrowseQuery &) const = default;

    // The clauses after "SELECT * FROM name": WHERE, ORDER BY and LIMIT, each with a leading
    // space. loaded: rows of this page already read; above 0 asks for the next block, as many
    // rows again.
    QString Clauses(const std::function<QString(const QString &)> &escapeIdentifier, qint64 loaded = 0) const;
    // The order as the ORDER BY list writes it, without the keyword.
    QString OrderList(const std::function<QString(const QString &)> &escapeIdentifier) const;
    // Whether the filter can stand as a WHERE condition: no statement separator, no comment
    // that would swallow the rest of the statement.
    static bool IsSingleCondition(const QString &condition);
};

} // namespace vx
