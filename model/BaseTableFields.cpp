/*
 * Moves a column within the list by rotating the stretch between its old and new place, then
 * relinks the list.
 */
#include "model/BaseTableFields.h"

#include "model/BaseTableField.h"

#include <algorithm>

namespace vx {

void TCBaseTableFields::MoveField(TCField *field, TCField *newFieldBefore)
{
    if (newFieldBefore == field->FieldBefore)
        return;
    auto position = [this](const TCField *f) {
        for (int i = 0; i < GetCount(); ++i)
            if (fields_[size_t(i)].get() == f)
                return i;
        return -1;
    };
    const int i = position(field);
    if (i < 0)
        return;
    // Counted before the column is taken out; behind the last column is the last place.
    const int a = qMin(newFieldBefore ? position(newFieldBefore) + 1 : 0, GetCount() - 1);
    // In A B C D, D behind A has i 3 and a 1, giving A D B C; B behind D has i 1 and a 3, giving A
    // C D B.
    if (a < i)
        std::rotate(fields_.begin() + a, fields_.begin() + i, fields_.begin() + i + 1);
    else if (a > i)
        std::rotate(fields_.begin() + i, fields_.begin() + i + 1, fields_.begin() + a + 1);
    if (auto *base = dynamic_cast<TCBaseTableField *>(field))
        base->Moved = true;
    Relink();
}

} // namespace vx
