#pragma once

// Whether an editor's SQL text is one statement that starts with one of the prefixes (compared
// without regard to case, line breaks and repeated blanks counting as one blank; a prefix that
// ends in a word ends where the text's word does); without prefixes, any one statement. Quotes
// are read as the session that runs the text reads them.

#include "access/SQLUtils.h"

#include <QString>
#include <QStringList>

namespace vx {

bool IsSingleStatement(const QString &text, const QStringList &prefixes, TSQLQuoting quoting = {});

} // namespace vx
