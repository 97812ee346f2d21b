#pragma once

// The connection's databases: the session's fixed list, or the server's, sorted by name
// without regard to case.

#include "model/Database.h"
#include "model/ServerList.h"

#include <QDomElement>

namespace vx {

class TCDatabases : public TCServerList<TCDatabase> {
public:
    explicit TCDatabases(TCConnection *connection);
    ~TCDatabases() override;

    TCDatabase *GetDatabase(int index) const { return Item(index); }
    // Without regard to case; the last match wins; -1 when absent.
    int IndexByName(const QString &name);
    // Exact, or without regard to case when the server's names are (lower_case_table_names).
    TCDatabase *DatabaseByName(const QString &name);
    // Reads the CREATE DATABASE texts the databases lack, in one batch; false when the list
    // could not be read or the batch failed.
    bool ReadSources();
    // Forgets the databases; tells the windows when the list had been read.
    void Clear() override;
    // The element "databrowser\databases" of the session's desktop file, made when missing.
    QDomElement GetXMLNode();

protected:
    void Read() override;
    QString Key(const QString &name) const override { return name; }
    void Reindexed() override;

private:
    void ForgetInformationSchema();
    void Adopt(std::unique_ptr<TCDatabase> database);

    // information_schema when the session's fixed list leaves it out.
    std::unique_ptr<TCDatabase> separateInformationSchema_;
    QHash<QString, TCDatabase *> upperIndex_, lowerIndex_;
    QDomElement xmlNode_;
};

} // namespace vx
