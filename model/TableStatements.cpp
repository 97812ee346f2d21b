#include "model/TableStatements.h"

#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Engines.h"
#include "model/FieldTypes.h"
#include "model/TextHelpers.h"

#include <QStringList>

namespace vx {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

bool TakesCharset(TCMySQLFieldType type)
{
    return type == mfChar || type == mfVarChar || IsTextType(type) || IsItemType(type);
}

// A generated column takes neither NULL nor a default.
bool IsGenerated(const TCField &column)
{
    return column.Extra.startsWith(QLatin1String("GENERATED "), Qt::CaseInsensitive)
        || column.Extra.startsWith(QLatin1String("AS "), Qt::CaseInsensitive)
        || column.Extra.startsWith(QLatin1String("AS("), Qt::CaseInsensitive);
}

// UNION=(a,b) of a MERGE table names tables of the table's own database where unqualified;
// written into another database, or with another database current, they are qualified.
QString QualifiedUnion(const QString &option, const TCDatabase &database)
{
    TSQLCursor text(option);
    if (!text.SkipKeyword(u"UNION"))
        return option;
    text.SkipChar(u'=');
    if (!text.SkipChar(u'('))
        return option;
    QStringList names;
    while (!text.AtEnd() && text.Peek() != u')') {
        QString name = database.EscapeIdentifier(ReadIdentifier(text));
        if (text.SkipChar(u'.'))
            name += u'.' + database.EscapeIdentifier(ReadIdentifier(text));
        else
            name = database.EscapeIdentifier(database.Name) + u'.' + name;
        names.append(name);
        if (!text.SkipChar(u',') && text.Peek() != u')')
            return option;
    }
    return QStringLiteral("UNION=(") + names.join(u',') + u')';
}

} // namespace

QString ColumnDefinitionSQL(const TCBaseTableField &column, const TCDatabase &database)
{
    const TCConnection &connection = *database.Connection();
    const int version = connection.ServerVersion;
    QString s = database.EscapeIdentifier(column.Name) + u' ' + column.DBTypeStr();
    if (version >= 40100 && (TakesCharset(column.FieldType) || column.FieldType == mfOther)) {
        if (!column.Charset().isEmpty())
            s += QStringLiteral(" CHARACTER SET ") + column.Charset();
        if (!column.Collation.isEmpty())
            s += QStringLiteral(" COLLATE ") + column.Collation;
    }
    const bool generated = IsGenerated(column);
    if (generated) {
        s += u' ' + column.Extra;
    } else {
        s += column.NullAllowed ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
        // Text and blob defaults exist from MariaDB 10.2.1 on; a NOT NULL column never gets
        // DEFAULT NULL, which the server refuses.
        const bool lob = IsTextType(column.FieldType) || IsBlobType(column.FieldType);
        if (column.AutoIncrement)
            s += QStringLiteral(" auto_increment");
        else if (!column.Default.isEmpty() && (!lob || version >= 100201)
                 && (column.NullAllowed || column.Default.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0))
            s += QStringLiteral(" DEFAULT ") + column.Default;
    }
    if (!column.Comment.isEmpty())
        s += QStringLiteral(" COMMENT ") + connection.EscapeValue(column.Comment);
    if (!generated && !column.Extra.isEmpty())
        s += u' ' + column.Extra;
    return s;
}

QString TableOptionsSQL(TCBaseTable &table)
{
    const TCConnection &connection = *table.Database->Connection();
    const int version = connection.ServerVersion;
    QString s;
    if (table.Engine)
        s += (version >= 40102 ? QStringLiteral(" ENGINE=") : QStringLiteral(" TYPE=")) + table.Engine->Name;
    const QString charset = table.GetDefaultCharset();
    if (!charset.isEmpty() && version >= 40100) {
        s += QStringLiteral(" DEFAULT CHARSET=") + charset;
        if (!table.Collation.isEmpty())
            s += QStringLiteral(" COLLATE ") + table.Collation;
    }
    if (version >= 40100 && !table.Comment.isEmpty())
        s += QStringLiteral(" COMMENT=") + connection.EscapeValue(table.Comment);
    if (table.PackKeys == pkUnpacked)
        s += QStringLiteral(" PACK_KEYS=0");
    else if (table.PackKeys == pkPacked)
        s += QStringLiteral(" PACK_KEYS=1");
    // The status knows the row format and counter of every table; a table read from its text
    // gets them only as the text had them.
    if (table.RowType != rfUnknown && (table.RowTypeInText || !table.Parsed)) {
        const QString rowType = table.DBRowTypeStr();
        if (!rowType.isEmpty())
            s += QStringLiteral(" ROW_FORMAT=") + rowType;
    }
    if (table.AutoIncrement > 0 && (table.AutoIncrementInText || !table.Parsed))
        s += QStringLiteral(" auto_increment=") + QString::number(table.AutoIncrement);
    for (const QString &option : table.RawOptions)
        s += u' ' + QualifiedUnion(option, *table.Database);
    return s;
}

QString CreateTableSQL(TCBaseTable &table)
{
    const TCDatabase &database = *table.Database;
    const TCConnection &connection = *database.Connection();
    QStringList definitions;
    const TCFields &fields = *table.FieldList();
    for (int i = 0; i < fields.GetCount(); ++i)
        if (const auto *column = dynamic_cast<const TCBaseTableField *>(fields.GetField(i)))
            definitions.append(QStringLiteral("  ") + ColumnDefinitionSQL(*column, database));
    for (int i = 0; i < table.Indices->GetCount(); ++i)
        definitions.append(QStringLiteral("  ") + table.Indices->GetIndex(i)->Definition());
    for (int i = 0; i < table.ForeignKeys->GetCount(); ++i)
        definitions.append(QStringLiteral("  ") + table.ForeignKeys->GetForeignKey(i)->Definition());
    for (const QString &definition : table.RawDefinitions)
        definitions.append(QStringLiteral("  ") + definition);
    QString s = QStringLiteral("CREATE TABLE ") + database.EscapeIdentifier(database.Name) + u'.'
        + database.EscapeIdentifier(table.Name) + QStringLiteral(" (") + LineBreak
        + definitions.join(u',' + LineBreak) + LineBreak + u')' + TableOptionsSQL(table);
    if (table.Partitions && table.Partitions->IsPartitioned() && connection.ServerVersion >= 50107)
        s += LineBreak + u' ' + table.Partitions->Definition();
    return s + u';';
}

} // namespace vx
