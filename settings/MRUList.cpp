/*
 * Keeps a list of texts in memory, the most recent first, and copies it to and from one registry
 * key. Add removes the old equal entry, trims, then puts the text in front, while Append, used by
 * LoadMRUList, leaves the order as stored.
 */
#include "settings/MRUList.h"

#include <stdexcept>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

const QString kLetterList = u"MRUList"_s;

// Index 0 gives "a" and 25 gives "z"; SaveMRUList stays in that range through MaxStoredCount.
QString Letter(int index) { return QString(QChar(u'a' + index)); }

} // namespace

TMRUList::TMRUList(int maxCount) : maxCount_(maxCount) {}

TMRUList::~TMRUList() { Clear(); }

void TMRUList::Add(const QString &text)
{
    // The equal entry goes before the trimming, so using a text of a full list again pushes no
    // other entry out.
    const int index = IndexOf(text);
    if (index >= 0)
        Delete(index);
    // "While", not "when": a list loaded beyond its maximum shrinks back on the next Add
    // instead of growing for ever.
    while (!values_.isEmpty() && GetCount() >= maxCount_)
        values_.removeLast();
    values_.prepend(text);
}

void TMRUList::Clear() { values_.clear(); }

int TMRUList::IndexOf(const QString &text) const
{
    const QString upper = text.toUpper();
    for (int i = GetCount() - 1; i >= 0; --i)
        if (values_.at(i).toUpper() == upper)
            return i;
    return -1;
}

void TMRUList::Delete(int index)
{
    if (index < 0 || index >= GetCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    values_.removeAt(index);
}

void TMRUList::Append(const QString &text) { values_.append(text); }

bool LoadMRUList(const Registry &registry, const QString &keyName, TMRUList &list)
{
    list.Clear();
    Registry reader(registry.FileName());
    if (!reader.OpenKey(keyName, false))
        return false;
    const QString letters = reader.ReadStringIfPresent(kLetterList).value_or(QString());
    // The order of the letters sets the order of the entries: "ca" loads value "c" as entry 0 and
    // "a" as entry 1. A letter without a value is skipped.
    for (const QChar letter : letters)
        if (const std::optional<QString> text = reader.ReadStringIfPresent(QString(letter)))
            list.Append(*text);
    reader.CloseKey();
    return true;
}

bool SaveMRUList(const Registry &registry, const QString &keyName, const TMRUList &list)
{
    Registry writer(registry.FileName());
    if (!writer.OpenKey(keyName, true))
        return false;
    const int count = std::min(list.Count(), TMRUList::MaxStoredCount);
    QString letters;
    for (int i = 0; i < count; ++i) {
        writer.WriteString(Letter(i), list.Value(i));
        letters += Letter(i);
    }
    writer.WriteString(kLetterList, letters);
    // Clears what a longer list left behind: after saving 3 entries, "d" to "z" are deleted.
    for (int i = count; i < TMRUList::MaxStoredCount; ++i)
        if (writer.ValueExists(Letter(i)))
            writer.DeleteValue(Letter(i));
    writer.CloseKey();
    return true;
}

} // namespace vx
