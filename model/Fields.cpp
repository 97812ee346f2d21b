#include "model/Fields.h"

#include "access/Errors.h"
#include "model/AsciiCase.h"
#include "model/BaseTable.h"
#include "model/Table.h"
#include "model/ViewField.h"

namespace vx {

void TCFieldDelete::operator()(TCField *field) const
{
    if (InBlock)
        field->~TCField();
    else
        delete field;
}

TCFields::~TCFields() { fields_.clear(); }

namespace {

// Names differ mostly in an ASCII character: those are told apart here; the full comparison
// only where a character beyond ASCII decides.
bool SameName(QStringView a, QStringView b)
{
    if (a.size() != b.size()) // folding keeps the length
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if (AsciiLower(x) != AsciiLower(y))
            return false;
    }
    return true;
}

} // namespace

TCField *TCFields::FieldByName(const QString &name) const
{
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it)
        if (SameName((*it)->Name, name))
            return it->get();
    return nullptr;
}

int TCFields::IndexOf(const TCField *field) const
{
    if (!field)
        return -1;
    for (int i = GetCount() - 1; i >= 0; --i)
        if (fields_[size_t(i)]->Name == field->Name)
            return i;
    return -1;
}

TCField *TCFields::AddField(const TCField &field)
{
    int position = 0;
    if (field.FieldBefore) {
        if (field.Fields) {
            position = field.Fields->IndexOf(field.FieldBefore) + 1;
        } else {
            position = GetCount();
            for (int i = GetCount() - 1; i >= 0; --i)
                if (fields_[size_t(i)]->Name == field.FieldBefore->Name) {
                    position = i + 1;
                    break;
                }
        }
        position = qBound(0, position, GetCount());
    }
    TCField *result = Insert(field, position);
    Relink();
    return result;
}

TCField *TCFields::Insert(const TCField &field, int position, bool inBlock)
{
    const bool base = dynamic_cast<const TCBaseTableField *>(&field) != nullptr;
    if (!base && !dynamic_cast<const TCViewField *>(&field))
        throw EDatabaseError(QStringLiteral("Invalid class typecast"));
    std::unique_ptr<TCField, TCFieldDelete> added;
    if (inBlock && base)
        added = MakeRead<TCBaseTableField>();
    else if (inBlock)
        added = MakeRead<TCViewField>();
    else if (base)
        added.reset(new TCBaseTableField(this));
    else
        added.reset(new TCViewField(this));
    TCField *result = added.get();
    fields_.insert(fields_.begin() + position, std::move(added));
    result->Assign(field);
    // A column of this list resolves names here, not in its source's list.
    result->Fields = this;
    return result;
}

void TCFields::Assign(const TCFields &source)
{
    Clear();
    // The copies are made together in the list's block, as a reading makes its columns.
    ExpectRead(source.GetCount());
    // In order, each copy last: linked once at the end, not once per column (a designer copies
    // a table of a thousand columns).
    for (const auto &field : source.fields_)
        Insert(*field, GetCount(), true);
    Relink();
}

void TCFields::Clear()
{
    fields_.clear();
    block_.reset();
    expected_ = 0;
}

void TCFields::ExpectRead(qsizetype columns)
{
    expected_ = columns;
    fields_.reserve(size_t(qMax<qsizetype>(columns, 0)));
}

void TCFields::MakeBlock(size_t columnSize)
{
    // Too few and the block grows by further pieces; a column is a few hundred bytes.
    const size_t columns = size_t(qMax<qsizetype>(expected_, 8));
    block_.emplace(columns * columnSize);
}

void TCFields::DeleteField(TCField *field)
{
    // The column's grid settings go with it.
    if (Table && !Table->XMLNode.isNull()) {
        const QDomElement grid = Table->XMLNode.firstChildElement(QStringLiteral("grid"));
        for (QDomElement child = grid.lastChildElement(QStringLiteral("field")); !child.isNull();) {
            const QDomElement previous = child.previousSiblingElement(QStringLiteral("field"));
            if (child.attribute(QStringLiteral("name")).compare(field->Name, Qt::CaseInsensitive) == 0)
                child.parentNode().removeChild(child);
            child = previous;
        }
    }
    if (auto *table = dynamic_cast<TCBaseTable *>(Table)) {
        TCIndices &indices = *table->Indices;
        for (int k = indices.GetCount() - 1; k >= 0; --k) {
            TCIndex *index = indices.GetIndex(k);
            for (int c = index->Columns->GetCount() - 1; c >= 0; --c)
                if (index->Columns->GetColumn(c)->Field == field)
                    index->Columns->DeleteColumn(index->Columns->GetColumn(c));
            if (!index->Columns->GetCount())
                indices.DeleteIndex(index);
        }
    }
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].get() == field) {
            fields_.erase(fields_.begin() + qsizetype(i));
            break;
        }
    Relink();
}

TCField *TCFields::AppendRead(std::unique_ptr<TCField, TCFieldDelete> field)
{
    field->Fields = this;
    field->FieldBefore = fields_.empty() ? nullptr : fields_.back().get();
    fields_.push_back(std::move(field));
    return fields_.back().get();
}

void TCFields::Relink()
{
    TCField *before = nullptr;
    for (const auto &field : fields_) {
        field->FieldBefore = before;
        before = field.get();
    }
}

} // namespace vx
