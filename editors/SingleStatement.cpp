#include "editors/SingleStatement.h"

#include "access/SQLUtils.h"

namespace vx {

bool IsSingleStatement(const QString &text, const QStringList &prefixes)
{
    const QString body = SQLTrimStmt(text);
    if (body.isEmpty())
        return false;
    const QString head = body.left(200).simplified();
    bool prefixed = false;
    for (const QString &prefix : prefixes)
        prefixed = prefixed || head.startsWith(prefix.simplified(), Qt::CaseInsensitive);
    if (!prefixed)
        return false;
    QString first;
    SQLFirstStmt(body, first);
    return SQLTrimStmt(first) == body;
}

} // namespace vx
