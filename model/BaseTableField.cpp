/*
 * Copies and clears a base table's column, fitting the type to the target's engine when a copy
 * crosses engines.
 */
#include "model/BaseTableField.h"

#include "model/Connection.h"
#include "model/FieldTypes.h"
#include "model/Fields.h"
#include "model/Table.h"

namespace vx {

void TCBaseTableField::Assign(const TCField &source)
{
    // Taken before the base class copies, so it is the table this column belonged to at the call.
    const TCTable *target = Fields ? Fields->Table : nullptr;
    TCField::Assign(source);
    if (const auto *base = dynamic_cast<const TCBaseTableField *>(&source)) {
        OriginalName = base->OriginalName;
        Moved = base->Moved;
    }
    const TCTable *from = source.Fields ? source.Fields->Table : nullptr;
    // A column outside a table has no engine to compare and keeps its type.
    if (!target || !from)
        return;
    const QString engine = target->GetEngine();
    const QString sourceEngine = from->GetEngine();
    TCConnection *connection = Connection();
    if (connection && !engine.isEmpty() && !sourceEngine.isEmpty()
        && engine.compare(sourceEngine, Qt::CaseInsensitive) != 0)
        FieldType = connection->FieldTypes->SupportedType(engine, FieldType);
}

void TCBaseTableField::Clear()
{
    TCField::Clear();
    OriginalName.clear();
    Moved = false;
}

} // namespace vx
