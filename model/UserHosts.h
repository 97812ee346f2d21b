#pragma once

// The hosts of an account, derived from its global rights on first use and rebuilt after a
// change of the rights.

#include "model/UserHost.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace vx {

class TCUserRights;

class TCUserHosts {
public:
    // The rights are not owned.
    explicit TCUserHosts(TCUserRights *rights) : Rights(rights) {}
    TCUserHosts(const TCUserHosts &) = delete;
    TCUserHosts &operator=(const TCUserHosts &) = delete;

    // Built, the entries and the moves; the rights stay.
    void Assign(const TCUserHosts &source);
    // Rebuilt on next use; the moves stay.
    void Clear();
    int GetCount();
    TCUserHost *GetHost(int index);
    // Appends a copy; refused (false) when the host is there (ignoring case). The new host
    // starts with the privileges and options of the first right, and its own password,
    // authentication and limits.
    bool AddHost(const TCUserHost &host);
    // Every right of the host goes.
    void DeleteHost(const TCUserHost &host);
    // The rights of Old's host move to New's; the global ones also take New's password,
    // authentication and limits. A new name is kept as a move. Without Old only rebuilt.
    void UpdateHost(const TCUserHost *oldHost, const TCUserHost &newHost);

    TCUserRights *Rights;
    bool Built = false;
    // The hosts given another name (not just other letters) since the grants were read: from
    // the name as read to the new one.
    std::vector<std::pair<QString, QString>> Moves;

private:
    std::vector<std::unique_ptr<TCUserHost>> hosts_;
};

} // namespace vx
