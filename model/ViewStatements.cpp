/*
 * Writes views to the server. ViewDefinitionSQL builds the part that CREATE and ALTER share,
 * without the verb and the closing semicolon, and UpdateView chooses the statements that put it in
 * place. AddView is UpdateView without an old view. The objects in memory change only after the
 * server has accepted everything, so a refused statement leaves the old view's name and cached
 * details alone.
 */
#include "access/SQLUtils.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/ObjectStatements.h"
#include "model/ObjectVersions.h"
#include "model/Tables.h"
#include "model/View.h"

namespace vx {

QString ViewDefinitionSQL(TCDatabase &database, const TCView *oldView, TCView &newView)
{
    const TCViewDetails &details = *newView.GetDetails();
    QString sql;
    switch (details.Algorithm) {
    case vaMerge: sql = QStringLiteral("ALGORITHM=MERGE "); break;
    case vaTemptable: sql = QStringLiteral("ALGORITHM=TEMPTABLE "); break;
    default: sql = QStringLiteral("ALGORITHM=UNDEFINED "); break;
    }
    const TCConnection *connection = database.Connection();
    if (connection && TCObjectVersions::ViewDefiners(connection->ServerVersion)) {
        const TCViewDetails *oldDetails = oldView ? const_cast<TCView *>(oldView)->GetDetails() : nullptr;
        if (oldDetails ? oldDetails->Definer != details.Definer : !details.Definer.isEmpty())
            sql += QStringLiteral("DEFINER = ") + DefinerSQL(database, details.Definer) + u' ';
        sql += details.Security == seInvoker ? QStringLiteral("SQL SECURITY INVOKER ")
                                             : QStringLiteral("SQL SECURITY DEFINER ");
    }
    // A statement's own ";" would end the definition before its check option.
    QString select = SQLTrimStmt(details.Stmt);
    // Several semicolons may follow each other with blanks between: "select 1 ; ;" becomes "select
    // 1 ;" and then "select 1".
    while (select.endsWith(u';'))
        select = select.chopped(1).trimmed();
    sql += QStringLiteral("VIEW ") + database.QualifiedName(newView.Name) + QStringLiteral(" AS ") + select;
    // Each clause brings its own leading blank, since the statement before it has been trimmed.
    switch (details.CheckOption) {
    case voDefault: sql += QStringLiteral(" WITH CHECK OPTION"); break;
    case voCascaded: sql += QStringLiteral(" WITH CASCADED CHECK OPTION"); break;
    case voLocal: sql += QStringLiteral(" WITH LOCAL CHECK OPTION"); break;
    case voNone: break;
    }
    return sql;
}

bool TCDatabase::UpdateView(TCView *oldView, TCView &newView)
{
    if (!connection_)
        return false;
    // Built before any statement runs: comparing the definers may read the old view's text, which
    // has to be found under its old name.
    const QString definition = ViewDefinitionSQL(*this, oldView, newView);
    // The query names its tables as typed: unqualified ones are this database's.
    if (!UseDatabase())
        return false;
    // Literals of the text mean what they meant under the view's character sets.
    const TCObjectSettings &settings = newView.Settings;
    // There is no OR REPLACE, so the server refuses a name that is already taken instead of
    // overwriting that view.
    if (!oldView)
        return RunSQLUnder(settings, QStringLiteral("CREATE ") + definition + u';');
    // The comparison is exact, so a change from v1 to V1 is a rename too.
    if (oldView->Name != newView.Name) {
        const QString from = QualifiedName(oldView->Name), to = QualifiedName(newView.Name);
        if (TCObjectVersions::RenamesViews(connection_->ServerVersion)) {
            // Renamed first, so the definition can change in place; a refused definition
            // renames it back and the view stays as it was.
            if (!RunSQL(nullptr, QStringLiteral("RENAME TABLE ") + from + QStringLiteral(" TO ") + to + u';'))
                return false;
            // The definition carries the new name, so ALTER finds the view only after the rename.
            if (!RunSQLUnder(settings, QStringLiteral("ALTER ") + definition + u';')) {
                RunSQL(nullptr, QStringLiteral("RENAME TABLE ") + to + QStringLiteral(" TO ") + from + u';');
                return false;
            }
        } else {
            // The old view goes only once the new one exists.
            if (!RunSQLUnder(settings, QStringLiteral("CREATE ") + definition + u';'))
                return false;
            // If the old view cannot be dropped, the new one goes again, as otherwise both would
            // remain.
            if (!RunSQL(nullptr, QStringLiteral("DROP VIEW ") + from + u';')) {
                RunSQL(nullptr, QStringLiteral("DROP VIEW ") + to + u';');
                return false;
            }
        }
    } else if (!RunSQLUnder(settings, QStringLiteral("ALTER ") + definition + u';')) {
        return false;
    }
    // Has to be taken before the next line makes the two names equal.
    const bool renamed = oldView->Name != newView.Name;
    oldView->Name = newView.Name;
    // The cached details describe the former definition; after Clear, GetDetails reads them anew.
    oldView->Clear(nullptr);
    if (renamed && Tables)
        Tables->NamesChanged();
    return true;
}

bool TCDatabase::AddView(TCView &view)
{
    view.Read = true;
    if (!UpdateView(nullptr, view))
        return false;
    // The view stays the caller's object: the list is emptied, not handed this one.
    if (Tables)
        Tables->Clear();
    return true;
}

} // namespace vx
