#pragma once

// The rules of the account editors, free of widgets: which privilege boxes a scope and a server
// version offer and which a row keeps, when two rights of an account collide, the OK rules of the
// user, host entry and host row dialogs, and how limits are read.

#include "model/Privilege.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vx {

class TCUserRight;

// One privilege's box: its object name and the language text of its caption.
struct TPrivilegeBox {
    TCPrivilege Privilege;
    const char16_t *Name;
    int Text;
};

// The boxes in the order they are laid out.
const std::vector<TPrivilegeBox> &PrivilegeBoxes();
// The box may be ticked at that scope on a server of that version.
bool PrivilegeBoxEnabled(TCPrivilege privilege, TCPrivilegeScope scope, int serverVersion);
// A ticked box is kept in a row of that scope (whatever the version: a box ticked while it was
// offered stays).
bool PrivilegeStoredAt(TCPrivilege privilege, TCPrivilegeScope scope);
// What a row of that scope holds after the dialog: the ticked boxes the scope can hold.
bool PrivilegeKept(bool ticked, TCPrivilege privilege, TCPrivilegeScope scope);

TCPrivilegeScope RightScope(const TCUserRight &right);
// Two rights of one account collide when they are of the same scope on the same object and
// host (names without regard to case); rights of different scopes never do.
bool RightsOverlap(const TCUserRight &a, const TCUserRight &b);

// The longest account name the server takes, never below a loaded name.
int UserNameLimit(int serverVersion, int loadedLength);

// The user dialog's OK rule: a name, at least one right, and no other account of that name
// (the own name in other letters is fine).
struct TUserInput {
    QString name;
    QString ownName; // empty for a new account
    bool isNew = true;
    QString foundName; // the account of that name on the server; empty for none
    int rightCount = 0;
    bool limitsValid = true;
};
bool UserOkAllowed(const TUserInput &input);

// The host entry dialog's OK rule: the typed host is no other entry's host (ignoring case and
// the outer blanks) and every limit is a number or empty.
bool UserHostOkAllowed(const QString &host, const QStringList &otherHosts, bool limitsValid);

// The host row dialog's OK rule: a complete scope and no other row of the same database and
// host (ignoring case).
struct THostRowInput {
    bool allDatabases = true;
    QString database;
    bool allHosts = true;
    QString host;
    // Host and database of the other rows.
    std::vector<std::pair<QString, QString>> otherRows;
};
bool HostOkAllowed(const THostRowInput &input);

// A limit as typed: digits, possibly grouped with the locale's separator; empty is no limit (0).
// None for anything else.
std::optional<quint64> LimitValue(const QString &text, const QLocale &locale = QLocale());

} // namespace vx
