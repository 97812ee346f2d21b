#include "model/Table.h"

#include "model/Database.h"

namespace vx {

TCTable::TCTable(TCDatabase *database, const QString &name)
    : Database(database), Name(name), fields_(std::make_unique<TCFields>(this))
{
}

TCTable::~TCTable() = default;

unsigned int TCTable::GetCodePage() const { return Database ? Database->CodePage() : 0; }

} // namespace vx
