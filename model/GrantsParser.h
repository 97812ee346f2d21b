#pragma once

// The reader of an account's SHOW GRANTS output.

#include <QString>

namespace vx {

class TCUserData;

// Fills Data from the GRANT statements of one account (each ended by ";") as a server of that
// version prints them, names quoted with ', ` or " and a doubled quote standing for one. The
// rights take their privilege flags (only those the server version knows), columns, object,
// host, password hash, authentication, GRANT OPTION and limits; a statement the rights cannot
// hold is kept whole in OtherGrants, an unknown privilege or option in the right. Empty text
// leaves Data as it is. Raises EConvertError on a limit that is no whole number.
void ParseGrants(const QString &text, int serverVersion, TCUserData &data);

} // namespace vx
