#pragma once

// The statement information dialog as the windows see it ("DStatement"): it only shows a
// query's, a statement's or a server process's facts.

#include <QDateTime>
#include <QString>

namespace vx {

class TStatementDialog {
public:
    virtual ~TStatementDialog();

    // 0: a query (result set), 1: a statement without result, 2: a server process.
    enum : int { vtQuery = 0, vtStatement = 1, vtProcess = 2 };

    int ViewType = 0;
    // When it ran; invalid: unknown ("???").
    QDateTime DateTime;
    QString DatabaseName;
    // Its duration in seconds; negative: unknown ("???").
    double StatementTime = -1;
    // Negative hides the row.
    int RowsAffected = -1;
    // Empty hides the row.
    QString Info;
    // A statement's insert id (shown above 0) or the process id.
    quint64 Id = 0;
    // Negative hides the row.
    int FieldCount = -1;
    int RecordCount = -1;
    QString User;
    QString Host;
    // Empty hides the source page.
    QString Source;

    virtual bool Execute() = 0;
};

} // namespace vx
