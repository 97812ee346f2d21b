#include "model/BaseTable.h"

#include "model/Connection.h"
#include "model/Database.h"

namespace vx {

TCBaseTable::TCBaseTable(TCDatabase *database, const QString &name) : TCTable(database, name)
{
    fields_ = std::make_unique<TCBaseTableFields>(this);
}

TCBaseTable::~TCBaseTable() = default;

unsigned int TCBaseTable::GetCodePage() const
{
    if (!DefaultCharset.isEmpty() && Database && Database->Connection())
        if (const unsigned int codePage = Database->Connection()->CharsetToCodePage(DefaultCharset))
            return codePage;
    return TCTable::GetCodePage();
}

} // namespace vx
