#pragma once

// A table's settings of the data browser in the session's desktop file: column widths and
// visibility, the remembered filters and the row limit. Reading gives the defaults while the
// table has no element; writing makes the element.

#include <QDomElement>
#include <QString>

#include <vector>

namespace vx {

class TCTable;

class TCTableDesktop {
public:
    static constexpr int MaxFilters = 10;
    static constexpr int DefaultLimit = 50;

    // Converts the older "grid" > "width" entries of the table's element.
    explicit TCTableDesktop(TCTable *table);
    virtual ~TCTableDesktop();
    TCTableDesktop(const TCTableDesktop &) = delete;
    TCTableDesktop &operator=(const TCTableDesktop &) = delete;

    TCTable *Table;

    // Forgets the column widths in memory.
    virtual void Clear();

    // The grid's column widths in memory; 0 for a column without one.
    int GetColumnCount() const { return int(columnWidths_.size()); }
    qint32 GetColumnWidth(int index) const;
    void SetColumnWidth(int index, qint32 width);

    // Columns by name ignoring case, the last match counting. -1 for no width. A text that is
    // no number (no Boolean for visibility) raises EConvertError.
    int GetFieldWidth(const QString &name) const;
    bool GetFieldVisible(const QString &name) const;
    // A width of 0 or below writes nothing.
    void SetFieldWidth(const QString &name, int width);
    void SetFieldVisible(const QString &name, bool visible);

    // Oldest first; empty past the end.
    QString GetFilter(int index) const;
    // Appends the text as the newest, dropping an equal older one and all past the tenth.
    virtual void AddFilter(const QString &text);

    int GetLimit() const;
    // Only a limit above 0 is written.
    void SetLimit(int limit);
    // By the session's limit mode: off, remembered per table, or on.
    bool GetLimited() const;
    void SetLimited(bool on);

private:
    QDomElement Node() const;
    // The last "field" of the grid named like the column; with create, the grid and the field
    // are added when missing.
    QDomElement FieldNode(const QString &name, bool create) const;
    int LimitMode() const;

    std::vector<qint32> columnWidths_;
};

} // namespace vx
