#pragma once

// The reader of an account's SHOW GRANTS output.

#include <QString>
#include <QStringList>

namespace vx {

class TCUserData;

// Fills Data from the GRANT statements of one account (each ended by ";") as a server of that
// version prints them, names quoted with ', ` or " and a doubled quote standing for one. The
// rights take their privilege flags (only those the server version knows), columns, object,
// host, password hash, authentication, GRANT OPTION and limits; a statement the rights cannot
// hold is kept whole in OtherGrants, an unknown privilege or option in the right. Empty text
// leaves Data as it is. Raises EConvertError on a limit that is no whole number.
void ParseGrants(const QString &text, int serverVersion, TCUserData &data);

// The lock and password expiry clauses of a CREATE USER statement as SHOW CREATE USER prints it
// ("ACCOUNT LOCK", "PASSWORD EXPIRE INTERVAL 30 DAY"), each as written; SHOW GRANTS has neither.
QStringList AccountOptions(const QString &createUser);

} // namespace vx
