/*
 * Decides whether a table name is acceptable and which designer pages show, and finds the template
 * for a new table. NewTableTemplateFolders gives the search order that ReadNewTableTemplate
 * follows. The rules work on their input alone; only the template functions touch the system.
 */
#include "editors/TableDialogRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace vx {

bool TableNameAllowed(const TTableNameInput &input)
{
    if (input.name.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = input.lowerCaseNames ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (!input.takenNames.contains(input.name, cs))
        return true;
    // A taken name passes only as the edited table's own. Changing "t" to "T" passes here under
    // lower-case names.
    return !input.isNew && input.name.compare(input.ownName, cs) == 0;
}

TTablePages TablePages(const TTablePagesInput &input)
{
    TTablePages pages;
    const bool one = !input.several;
    const bool existing = !input.isNew;
    pages.general = one;
    pages.generalSeveral = input.several;
    pages.informations = existing;
    pages.fields = one;
    pages.indices = one;
    // This page follows the engine chosen in the list, so it can come and go while editing; the
    // referenced page follows the stored engine.
    pages.foreignKeys = one && input.engineInnoDB;
    pages.triggers = one && existing && input.hasTriggerList;
    pages.referenced = one && existing && input.storedEngineInnoDB;
    pages.partitions = one && input.partitioned;
    pages.extras = existing;
    pages.source = existing && !input.edited;
    return pages;
}

QStringList NewTableTemplateFolders()
{
    QStringList folders{QCoreApplication::applicationDirPath()};
    folders += QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
    return folders;
}

QString ReadNewTableTemplate(const QStringList &folders)
{
    for (const QString &folder : folders) {
        QFile file(QDir(folder).filePath(NewTableTemplateName));
        // A file that is absent or cannot be opened passes the search to the next folder; the
        // first that opens ends it, even when empty.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = file.read(NewTableTemplateLimit);
        // The text ends at the first zero byte, if there is one within the 65536 bytes read.
        if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
            bytes.truncate(nul);
        return QString::fromUtf8(bytes);
    }
    return {};
}

} // namespace vx
