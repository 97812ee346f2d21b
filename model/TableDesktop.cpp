/*
 * Keeps a table's display settings (field widths and visibility, filters, row limit) in elements
 * below the table's element of the desktop file. Reading goes through Node, which takes that
 * element as it is; writing goes through TCTable::GetXMLNode, which adds it when missing, so
 * looking at a setting creates nothing. A missing element reads as the default. Widths by column
 * index are apart from this: columnWidths_ holds them in memory until Clear.
 */
#include "model/TableDesktop.h"

#include "access/Errors.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Table.h"
#include "model/TextHelpers.h"
#include "settings/XMLFile.h"

namespace vx {

namespace {

// Layout below the table's element: grid holds one field per name with width and visible inside,
// filters holds filter elements, and limit holds the number, with used as its attribute.
const QString kGrid = QStringLiteral("grid");
const QString kField = QStringLiteral("field");
const QString kWidth = QStringLiteral("width");
const QString kVisible = QStringLiteral("visible");
const QString kName = QStringLiteral("name");
const QString kFilters = QStringLiteral("filters");
const QString kFilter = QStringLiteral("filter");
const QString kLimit = QStringLiteral("limit");
const QString kUsed = QStringLiteral("used");

// Numbers (not 0 is true) and "True" / "False" in any case, as the files have always held.
bool ToBool(const QString &text)
{
    // The "-1" that SetFieldVisible writes is true here. Text that is neither a number nor one of
    // the two words, empty text included, ends in EConvertError.
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (ok)
        return number != 0;
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    throw EConvertError(QStringLiteral("\"%1\" is not a valid boolean value").arg(text));
}

QDomElement ChildElement(QDomElement parent, const QString &name, bool create)
{
    QDomElement child = parent.firstChildElement(name);
    // A null parent gives a null child even with create, so writers have to allow for one. The
    // elements are handles: changing the copy changes the document.
    if (child.isNull() && create && !parent.isNull()) {
        child = parent.ownerDocument().createElement(name);
        parent.appendChild(child);
    }
    return child;
}

} // namespace

TCTableDesktop::TCTableDesktop(TCTable *table) : Table(table)
{
    QDomElement grid = Node().firstChildElement(kGrid);
    if (grid.isNull())
        return;
    QDomDocument document = grid.ownerDocument();
    // A width element directly in grid, with name "id" and text 80, becomes a field named "id"
    // with a width of 80 inside, the form FieldNode looks for.
    for (QDomElement old = grid.firstChildElement(); !old.isNull();) {
        // Taken before replaceChild, which cuts the replaced element off from its siblings.
        const QDomElement next = old.nextSiblingElement();
        if (old.tagName() == kWidth || old.tagName().isEmpty()) {
            QDomElement field = document.createElement(kField);
            field.setAttribute(kName, old.attribute(kName));
            SetText(ChildElement(field, kWidth, true), old.text());
            grid.replaceChild(field, old);
        }
        old = next;
    }
}

TCTableDesktop::~TCTableDesktop() { TCTableDesktop::Clear(); }

void TCTableDesktop::Clear() { columnWidths_.clear(); }

qint32 TCTableDesktop::GetColumnWidth(int index) const
{
    return index >= 0 && index < GetColumnCount() ? columnWidths_[size_t(index)] : 0;
}

void TCTableDesktop::SetColumnWidth(int index, qint32 width)
{
    if (index < 0)
        return;
    // Index 4 needs five entries, hence the plus one.
    if (index >= GetColumnCount())
        columnWidths_.resize(size_t(index) + 1);
    columnWidths_[size_t(index)] = width;
}

QDomElement TCTableDesktop::Node() const { return Table ? Table->XMLNode : QDomElement(); }

QDomElement TCTableDesktop::FieldNode(const QString &name, bool create) const
{
    QDomElement node = create ? Table->GetXMLNode() : Node();
    QDomElement grid = ChildElement(node, kGrid, create);
    QDomElement found;
    const QString upper = name.toUpper();
    for (QDomElement field = grid.firstChildElement(kField); !field.isNull(); field = field.nextSiblingElement(kField))
        if (field.attribute(kName).toUpper() == upper)
            found = field; // the last match counts
    if (found.isNull() && create && !grid.isNull()) {
        found = grid.ownerDocument().createElement(kField);
        found.setAttribute(kName, name);
        grid.appendChild(found);
    }
    return found;
}

int TCTableDesktop::GetFieldWidth(const QString &name) const
{
    const QDomElement width = FieldNode(name, false).firstChildElement(kWidth);
    return width.isNull() ? -1 : StrToInt(width.text());
}

bool TCTableDesktop::GetFieldVisible(const QString &name) const
{
    const QDomElement visible = FieldNode(name, false).firstChildElement(kVisible);
    return visible.isNull() || ToBool(visible.text());
}

void TCTableDesktop::SetFieldWidth(const QString &name, int width)
{
    const QDomElement field = FieldNode(name, true);
    // A width of 0 or less leaves the remembered one alone.
    if (!field.isNull() && width > 0)
        SetText(ChildElement(field, kWidth, true), QString::number(width));
}

void TCTableDesktop::SetFieldVisible(const QString &name, bool visible)
{
    const QDomElement field = FieldNode(name, true);
    if (!field.isNull())
        SetText(ChildElement(field, kVisible, true), visible ? QStringLiteral("-1") : QStringLiteral("0"));
}

QString TCTableDesktop::GetFilter(int index) const
{
    // AddFilter appends, so index 0 is the oldest filter. Past the end the element is null and its
    // text empty. A negative index would skip the loop and give the first filter, hence the test
    // below.
    QDomElement filter = Node().firstChildElement(kFilters).firstChildElement(kFilter);
    for (int i = 0; i < index && !filter.isNull(); ++i)
        filter = filter.nextSiblingElement(kFilter);
    return index < 0 ? QString() : filter.text();
}

void TCTableDesktop::AddFilter(const QString &text)
{
    QDomElement filters = ChildElement(Table->GetXMLNode(), kFilters, true);
    if (filters.isNull())
        return;
    if (!text.isEmpty()) {
        // A filter already there is removed and added again at the end, so it counts as the
        // newest: "a", "b" plus "a" gives "b", "a".
        for (QDomElement filter = filters.firstChildElement(kFilter); !filter.isNull();) {
            const QDomElement next = filter.nextSiblingElement(kFilter);
            if (filter.text() == text)
                filters.removeChild(filter);
            filter = next;
        }
        QDomElement filter = filters.ownerDocument().createElement(kFilter);
        filters.appendChild(filter);
        SetText(filter, text);
    }
    int count = 0;
    for (QDomElement filter = filters.firstChildElement(); !filter.isNull(); filter = filter.nextSiblingElement())
        ++count;
    // The oldest stand first and go first.
    for (; count > MaxFilters; --count)
        filters.removeChild(filters.firstChildElement());
}

int TCTableDesktop::GetLimit() const
{
    // Missing, empty, zero and negative values all come out as DefaultLimit.
    const QDomElement limit = Node().firstChildElement(kLimit);
    if (limit.isNull() || limit.text().isEmpty())
        return DefaultLimit;
    const int value = StrToInt(limit.text());
    return value > 0 ? value : DefaultLimit;
}

void TCTableDesktop::SetLimit(int limit)
{
    // OpenData passes its query's limit even when that is 0 for no limit; ignoring it keeps the
    // last number for later.
    if (limit > 0)
        SetText(ChildElement(Table->GetXMLNode(), kLimit, true), QString::number(limit));
}

int TCTableDesktop::LimitMode() const
{
    const TCConnection *connection = Table && Table->Database ? Table->Database->Connection() : nullptr;
    // Without a session nothing is remembered: the session's default mode applies.
    return connection && connection->Session() ? connection->Session()->DefaultLimit : 1;
}

bool TCTableDesktop::GetLimited() const
{
    // Mode 0 never limits, and modes other than 0 and 1 always do. In mode 1 the table's own
    // setting counts, which is on while there is no limit element.
    const int mode = LimitMode();
    if (mode == 0)
        return false;
    if (mode != 1)
        return true;
    const QDomElement limit = Node().firstChildElement(kLimit);
    return limit.isNull() || limit.attribute(kUsed) == u"1";
}

void TCTableDesktop::SetLimited(bool on)
{
    if (LimitMode() != 1)
        return;
    // The element is made for off as well: without one GetLimited would answer true.
    QDomElement limit = ChildElement(Table->GetXMLNode(), kLimit, true);
    if (limit.isNull())
        return;
    if (on)
        limit.setAttribute(kUsed, QStringLiteral("1"));
    else
        limit.removeAttribute(kUsed);
}

} // namespace vx
