#pragma once

// The server's storage engines: SHOW ENGINES, or on old servers what the have_* variables
// tell; one of them may be the default.

#include "model/MySQLFieldType.h"
#include "model/ServerList.h"

#include <QHash>
#include <QString>

#include <vector>

namespace vx {

class TCEngines;

struct TCEngine {
    TCEngines *Engines = nullptr;
    QString Name;
    QString Comment;
    bool Default = false;

    bool IsFieldTypeSupported(TCMySQLFieldType type) const;
    TCMySQLFieldType SupportedFieldType(TCMySQLFieldType type) const;
    bool IsInnoDB() const;
    bool IsMerge() const;
};

class TCEngines : public TCServerList<TCEngine> {
public:
    using TCServerList::TCServerList;
    TCEngine *GetEngine(int index) const { return Item(index); }
    // The last engine marked default, reading first; none when no engine is.
    TCEngine *GetDefaultEngine();

    struct TOldEngine {
        QString Name;
        bool Default = false;
        bool operator==(const TOldEngine &) const = default;
    };
    // The engines a server without SHOW ENGINES has, from its version and its variables (by
    // lower-case name).
    static std::vector<TOldEngine> OldServerEngines(int serverVersion, const QHash<QString, QString> &variables);

protected:
    void Read() override;
};

} // namespace vx
