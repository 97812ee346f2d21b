#pragma once

// The table designer's rules over plain values: when OK may be pressed, which pages show, and
// where a new table's template is looked for.

#include <QString>
#include <QStringList>

namespace vx {

struct TTableNameInput {
    QString name; // trimmed
    bool isNew = false;
    // The edited table's stored name.
    QString ownName;
    bool lowerCaseNames = false;
    // The names of the database's tables and views.
    QStringList takenNames;
};

// Not empty, and free, or the edited table's own name (in other case under lower-case names).
bool TableNameAllowed(const TTableNameInput &input);

struct TTablePagesInput {
    bool several = false;
    bool isNew = false;
    // The engine chosen in the engine list, and the stored one.
    bool engineInnoDB = false;
    bool storedEngineInnoDB = false;
    bool hasTriggerList = false;
    bool partitioned = false;
    // The user changed something since the show: the stored source no longer matches.
    bool edited = false;
};

struct TTablePages {
    bool general = false, generalSeveral = false, informations = false, fields = false, indices = false,
         foreignKeys = false, triggers = false, referenced = false, partitions = false, extras = false, source = false;
    bool operator==(const TTablePages &) const = default;
};

TTablePages TablePages(const TTablePagesInput &input);

// The file a new table's definition is taken from, looked for in these folders in turn.
inline const QString NewTableTemplateName = QStringLiteral("NewTable.sql");
// The folders: the program's, then the data folders.
QStringList NewTableTemplateFolders();
// The template's text: the first file found, decoded as UTF-8, up to the largest size taken;
// empty when there is none.
QString ReadNewTableTemplate(const QStringList &folders);
constexpr qint64 NewTableTemplateLimit = 64 * 1024;

} // namespace vx
