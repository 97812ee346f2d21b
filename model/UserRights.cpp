/*
 * Owns an account's rights in a sorted vector. Adding inserts at the sorted place, while edits
 * change a right in place and sort afterwards. Indexes can therefore shift with each change, but a
 * pointer to a right stays good until that right is deleted or the list is cleared or assigned.
 */
#include "model/UserRights.h"

#include <algorithm>

namespace vx {

namespace {

// Upper-case forms compared character code by character code, field by field.
bool SortsBefore(const TCUserRight &a, const TCUserRight &b)
{
    // The array order is the priority of the keys. Empty text sorts first, which puts global
    // rights before those on databases, and a database's own right before those on its tables.
    const QString *fieldsA[] = {&a.Database, &a.Table, &a.Field, &a.Host};
    const QString *fieldsB[] = {&b.Database, &b.Table, &b.Field, &b.Host};
    for (size_t i = 0; i < 4; ++i) {
        // Upper case decides where "_" falls: "aXb" comes before "a_b", because X is 88 and "_" is
        // 95, while a lower-case x would be 120.
        const int order = QString::compare(fieldsA[i]->toUpper(), fieldsB[i]->toUpper(), Qt::CaseSensitive);
        if (order != 0)
            return order < 0;
    }
    // Equal rights must give false, as the standard sort requires.
    return false;
}

bool SameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

bool TCUserRights::AddRight(const TCUserRight &right)
{
    // The host is compared exactly, so "localhost" and "LOCALHOST" can each have a right on the
    // same object.
    for (const auto &existing : rights_)
        if (existing->Host == right.Host && SameText(existing->Database, right.Database) &&
            SameText(existing->Table, right.Table) && SameText(existing->Field, right.Field))
            return false;
    // A full copy: the parsed rights keep their host's password hash and authentication.
    auto copy = std::make_unique<TCUserRight>(right);
    // Finds the first right that sorts after the new one; equal ones stay ahead of it, and without
    // a match it goes to the end.
    const auto position = std::find_if(rights_.begin(), rights_.end(),
                                       [&](const auto &existing) { return SortsBefore(right, *existing); });
    rights_.insert(position, std::move(copy));
    return true;
}

void TCUserRights::Assign(const TCUserRights &source)
{
    if (&source == this)
        return;
    rights_.clear();
    for (const auto &right : source.rights_)
        rights_.push_back(std::make_unique<TCUserRight>(*right));
}

void TCUserRights::DeleteRight(const TCUserRight *right)
{
    const int index = IndexOf(right);
    if (index >= 0)
        rights_.erase(rights_.begin() + index);
}

int TCUserRights::IndexOf(const TCUserRight *right) const
{
    for (size_t i = 0; i < rights_.size(); ++i)
        if (rights_[i].get() == right)
            return int(i);
    return -1;
}

bool TCUserRights::UpdateRight(const TCUserRight *oldRight, const TCUserRight &newRight)
{
    const int index = IndexOf(oldRight);
    if (index < 0)
        return false;
    // The object itself is kept, so its password and authentication survive and the caller's
    // pointer stays valid.
    rights_[size_t(index)]->Assign(newRight);
    Sort();
    return true;
}

void TCUserRights::Sort()
{
    // Moves the owning pointers, not the rights they point to.
    std::stable_sort(rights_.begin(), rights_.end(), [](const auto &a, const auto &b) { return SortsBefore(*a, *b); });
}

} // namespace vx
