#pragma once

// The table editor as the windows see it ("DTable"): one table through the working copy, or
// the common options of several tables named in TableNames.

#include "app/base/ObjectDialog.h"
#include "model/TextHelpers.h"

#include <QStringList>

namespace vx {

class TTableDialog : public TObjectDialog<TCBaseTable> {
public:
    // Empty: one table. Else the tables whose options are edited together; the results are
    // then in Charset, Collation, Engine and RowType.
    QStringList TableNames;
    QString Charset;
    QString Collation;
    QString Engine;
    TCRowType RowType = rfUnknown;
};

} // namespace vx
