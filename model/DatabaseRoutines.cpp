// The database's operations on its stored procedures and functions, and the statements they run.
#include "access/Errors.h"
#include "access/MySQLQuery.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Function.h"
#include "model/ObjectVersions.h"
#include "model/ObjectStatements.h"
#include "model/Procedure.h"
#include "model/Routines.h"
#include "model/SQLToken.h"
#include "model/TextHelpers.h"

namespace vx {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// The server's "PROCEDURE ... does not exist".
constexpr int NoSuchRoutine = 1305;

bool IsWord(const QString &text, const TSQLToken &token, QLatin1StringView word)
{
    return token.Kind == TSQLTokenKind::Word &&
           QStringView(text).mid(token.Start, token.End - token.Start).compare(word, Qt::CaseInsensitive) == 0;
}

bool IsSymbol(const QString &text, const TSQLToken &token, QChar symbol)
{
    return token.Kind == TSQLTokenKind::Symbol && text.at(token.Start) == symbol;
}

bool IsNamePart(const TSQLToken &token)
{
    return token.Kind == TSQLTokenKind::Name || token.Kind == TSQLTokenKind::Word ||
           token.Kind == TSQLTokenKind::String;
}

// Skips the token behind the cursor when check accepts it.
template <class Check> bool SkipIf(TSQLCursor &cursor, Check check)
{
    const qsizetype pos = cursor.Pos;
    const TSQLToken token = ReadToken(cursor);
    if (check(token))
        return true;
    cursor.Pos = pos;
    return false;
}

// What the head of a CREATE text says besides the routine's kind.
struct TRoutineHead {
    qsizetype CreateEnd = 0;
    bool OrReplace = false;
    bool IfNotExists = false;
};

// Reads CREATE [OR REPLACE] [DEFINER = account] [AGGREGATE] PROCEDURE|FUNCTION [IF NOT EXISTS]
// off the cursor; rtUnknown when the text does not begin so.
TCRoutineType ReadRoutineHead(const QString &text, TSQLCursor &cursor, TRoutineHead *head = nullptr)
{
    TRoutineHead read;
    const TSQLToken create = ReadToken(cursor);
    if (!IsWord(text, create, QLatin1StringView("CREATE")))
        return rtUnknown;
    read.CreateEnd = create.End;
    TSQLToken token = ReadToken(cursor);
    if (IsWord(text, token, QLatin1StringView("OR"))) {
        if (!IsWord(text, ReadToken(cursor), QLatin1StringView("REPLACE")))
            return rtUnknown;
        read.OrReplace = true;
        token = ReadToken(cursor);
    }
    if (IsWord(text, token, QLatin1StringView("DEFINER"))) {
        if (!IsSymbol(text, ReadToken(cursor), u'=') || !IsNamePart(ReadToken(cursor)))
            return rtUnknown;
        // CURRENT_USER()
        SkipIf(cursor, [](const TSQLToken &t) { return t.Kind == TSQLTokenKind::Group; });
        // The host of an account; a role has none.
        if (SkipIf(cursor, [&](const TSQLToken &t) { return IsSymbol(text, t, u'@'); }) &&
            !IsNamePart(ReadToken(cursor)))
            return rtUnknown;
        token = ReadToken(cursor);
    }
    if (IsWord(text, token, QLatin1StringView("AGGREGATE")))
        token = ReadToken(cursor);
    const TCRoutineType type = IsWord(text, token, QLatin1StringView("PROCEDURE")) ? rtProcedure
                               : IsWord(text, token, QLatin1StringView("FUNCTION")) ? rtFunction
                                                                                    : rtUnknown;
    if (type == rtUnknown)
        return rtUnknown;
    const qsizetype beforeIf = cursor.Pos;
    if (!IsWord(text, ReadToken(cursor), QLatin1StringView("IF")) ||
        !IsWord(text, ReadToken(cursor), QLatin1StringView("NOT")) ||
        !IsWord(text, ReadToken(cursor), QLatin1StringView("EXISTS")))
        cursor.Pos = beforeIf;
    else
        read.IfNotExists = true;
    if (head)
        *head = read;
    return type;
}

// What follows the routine's name in its CREATE text: the parameters, characteristics and
// body as written.
QString RoutineDefinition(const QString &text, const QString &routineName)
{
    const auto unreadable = [&routineName] {
        return EDatabaseError(QStringLiteral("The definition of routine \"%1\" cannot be read.").arg(routineName));
    };
    TSQLCursor cursor(text);
    if (ReadRoutineHead(text, cursor) == rtUnknown)
        throw unreadable();

    // The name: `n`, n, `db`.`n`, db.n (one word), `db`.n, db.`n`.
    const TSQLToken token = ReadToken(cursor);
    if (token.Kind != TSQLTokenKind::Name && token.Kind != TSQLTokenKind::Word)
        throw unreadable();
    const bool qualifiedWord = token.Kind == TSQLTokenKind::Word && text.at(token.End - 1) == u'.';
    if (qualifiedWord) {
        if (!IsNamePart(ReadToken(cursor)))
            throw unreadable();
    } else if (cursor.Peek() == u'.') {
        const TSQLToken dot = ReadToken(cursor);
        if (dot.End - dot.Start == 1 && !IsNamePart(ReadToken(cursor)))
            throw unreadable();
    }
    cursor.Trim();
    return cursor.Rest().toString();
}

// Whether the server still has the routine; anything but a plain "does not exist" counts as
// there, so that nothing is created over it.
bool RoutineExists(TCDatabase &database, TCRoutineType routineType, const QString &name)
{
    TCConnection &connection = *database.Connection();
    TCSilentSection silent(connection, false);
    TMySQLQuery query;
    return database.RunSQL(&query, QStringLiteral("SHOW CREATE ") + RoutineTypeToStr(routineType, name) + u' ' +
                                       database.QualifiedName(name) + u';') ||
           connection.LastError != NoSuchRoutine;
}

} // namespace

TCRoutineType RoutineSourceType(const QString &text)
{
    TSQLCursor cursor(text);
    return ReadRoutineHead(text, cursor);
}

namespace {

// What a CREATE text makes, and whether it can replace oldRoutine in place.
struct TMadeRoutine {
    TCRoutineType Type = rtUnknown;
    QString Database, Name;
    TRoutineHead Head;
    bool InPlace = false;
};

TMadeRoutine ReadMadeRoutine(const TCDatabase &database, const TCRoutine &oldRoutine, const QString &text)
{
    TMadeRoutine made;
    TSQLCursor cursor(text);
    made.Type = ReadRoutineHead(text, cursor, &made.Head);
    if (made.Type != rtUnknown) {
        made.Name = ReadIdentifier(cursor);
        if (cursor.SkipChar(u'.')) {
            made.Database = made.Name;
            made.Name = ReadIdentifier(cursor);
        }
    }
    const bool sameRoutine = made.Type == oldRoutine.RoutineType && !made.Name.isEmpty() &&
                             made.Name.compare(oldRoutine.Name, Qt::CaseInsensitive) == 0 &&
                             (made.Database.isEmpty() || made.Database == database.Name);
    const TCConnection *connection = database.Connection();
    made.InPlace = sameRoutine && !made.Head.IfNotExists && connection &&
                   TCObjectVersions::ReplacesRoutines(connection->ServerVersion, connection->IsMariaDB());
    return made;
}

} // namespace

bool UpdateRoutineDrops(const TCDatabase &database, const TCRoutine &oldRoutine, const QString &text)
{
    return !ReadMadeRoutine(database, oldRoutine, text).InPlace;
}

QString UpdateRoutineSQL(TCDatabase &database, TCRoutine &oldRoutine, TCRoutine &newRoutine)
{
    const QString kind = RoutineTypeToStr(oldRoutine.RoutineType, oldRoutine.Name);
    // Old's name throughout: the statement changes the routine that exists, also when the new
    // text names it otherwise.
    const QString name = database.QualifiedName(oldRoutine.Name);
    QString characteristics;
    if (newRoutine.Security != oldRoutine.Security)
        characteristics += newRoutine.Security == seInvoker ? QStringLiteral(" SQL SECURITY INVOKER")
                                                            : QStringLiteral(" SQL SECURITY DEFINER");
    if (newRoutine.Comment != oldRoutine.Comment)
        characteristics += QStringLiteral(" COMMENT ") + database.EscapeValue(newRoutine.Comment);
    // The working copy reads the text when the listed routine has not: an untouched text is
    // the one last read, whichever of them read it.
    const QString &lastRead = oldRoutine.Source.isEmpty() ? newRoutine.OriginalSource : oldRoutine.Source;
    if (newRoutine.Source.isEmpty() || newRoutine.Source == lastRead)
        return QStringLiteral("ALTER ") + kind + u' ' + name + characteristics + u';' + LineBreak;

    const QString text = newRoutine.GetSourceText();
    const TMadeRoutine made = ReadMadeRoutine(database, oldRoutine, text);
    const TCRoutineType madeType = made.Type;
    const QString &madeDatabase = made.Database, &madeName = made.Name;
    QString sql;
    // Replaced in place the routine keeps its grants, which a DROP may take along, and stays
    // as it was when the server refuses the new text.
    if (made.InPlace)
        sql = made.Head.OrReplace ? text
                                  : text.left(made.Head.CreateEnd) + QStringLiteral(" OR REPLACE") +
                                        text.mid(made.Head.CreateEnd);
    else
        sql = QStringLiteral("DROP ") + kind + u' ' + name + u';' + LineBreak + text;
    // Security and comment given beside the text apply to the routine it makes.
    if (!characteristics.isEmpty() && !madeName.isEmpty()) {
        if (!text.trimmed().endsWith(u';'))
            sql += u';';
        sql += LineBreak + QStringLiteral("ALTER ") + RoutineTypeToStr(madeType, madeName) + u' ' +
               (madeDatabase.isEmpty() ? database.QualifiedName(madeName)
                                       : database.EscapeIdentifier(madeDatabase) + u'.' +
                                             database.EscapeIdentifier(madeName)) +
               characteristics + u';' + LineBreak;
    }
    return sql;
}

QString CloneRoutineSQL(TCDatabase &database, TCRoutine &routine, const QString &newName, bool dropExisting)
{
    const QString kind = RoutineTypeToStr(routine.RoutineType, routine.Name);
    const QString text = routine.GetSourceText().trimmed();
    if (text.isEmpty())
        return {};
    const QString name = database.QualifiedName(newName);
    QString sql;
    if (dropExisting)
        sql = QStringLiteral("DROP ") + kind + u' ' + name + u';' + LineBreak;
    return sql + QStringLiteral("CREATE ") + kind + u' ' + name + u' ' + RoutineDefinition(text, routine.Name) +
           LineBreak;
}

bool TCDatabase::UpdateRoutine(TCRoutine *oldRoutine, TCRoutine &newRoutine)
{
    if (!connection_)
        return false;
    const QString sql = oldRoutine ? UpdateRoutineSQL(*this, *oldRoutine, newRoutine) : newRoutine.Source;
    if (sql.isEmpty())
        return false;
    // A CREATE text names the routine without its database: it goes to the one selected.
    if (!UseDatabase())
        return false;
    if (!RunSQLUnder(newRoutine.Settings, sql)) {
        // A batch that dropped the routine and then failed to create the new one would lose
        // it: the text as last read puts it back. The caller sees the first error.
        if (oldRoutine && !newRoutine.OriginalSource.isEmpty()) {
            const int error = connection_->LastError;
            const QString message = connection_->LastErrorMessage;
            if (!RoutineExists(*this, oldRoutine->RoutineType, oldRoutine->Name) && UseDatabase())
                RunSQLUnder(oldRoutine->Settings, newRoutine.OriginalSource);
            connection_->LastError = error;
            connection_->LastErrorMessage = message;
        }
        return false;
    }
    if (Routines)
        Routines->Clear();
    return true;
}

bool TCDatabase::AddRoutine(TCRoutine &routine) { return UpdateRoutine(nullptr, routine); }

bool TCDatabase::CloneRoutine(TCRoutine &routine, const QString &newName)
{
    if (!connection_)
        return false;
    const bool procedure = routine.RoutineType == rtProcedure;
    const bool exists = routine.RoutineType != rtUnknown &&
                        (procedure ? static_cast<TCRoutine *>(ProcedureByName(newName))
                                   : static_cast<TCRoutine *>(FunctionByName(newName))) != nullptr;
    const QString sql = CloneRoutineSQL(*this, routine, newName, exists);
    if (sql.isEmpty() || !RunSQLUnder(routine.Settings, sql))
        return false;
    if (Routines)
        Routines->Clear();
    return true;
}

bool TCDatabase::DeleteRoutine(TCRoutine *routine)
{
    if (!connection_)
        return false;
    QString kind;
    if (dynamic_cast<TCProcedure *>(routine))
        kind = QStringLiteral("PROCEDURE");
    else if (dynamic_cast<TCFunction *>(routine))
        kind = QStringLiteral("FUNCTION");
    else
        return false;
    if (!RunSQL(nullptr, QStringLiteral("DROP ") + kind + u' ' + QualifiedName(routine->Name) + u';'))
        return false;
    if (Routines)
        Routines->Clear();
    return true;
}

bool TCDatabase::DeleteRoutines(TCRoutineType routineType, const QStringList &names)
{
    if (!connection_ || names.isEmpty())
        return false;
    QString sql;
    for (const QString &name : names) {
        const TCRoutine *routine = routineType == rtProcedure  ? static_cast<TCRoutine *>(ProcedureByName(name))
                                   : routineType == rtFunction ? static_cast<TCRoutine *>(FunctionByName(name))
                                                               : nullptr;
        if (routine)
            sql += QStringLiteral("DROP ") + RoutineTypeToStr(routineType, name) + u' ' +
                   QualifiedName(routine->Name) + u';';
    }
    if (sql.isEmpty())
        return false;
    const bool success = RunSQL(nullptr, sql);
    if (Routines)
        Routines->Clear();
    return success;
}

namespace {

template <class Kind> Kind *RoutineByName(TCRoutines *routines, const QString &name)
{
    if (!routines || name.isEmpty())
        return nullptr;
    for (int i = 0, count = routines->Count(); i < count; ++i) {
        auto *routine = dynamic_cast<Kind *>(routines->GetRoutine(i));
        if (routine && routine->Name.compare(name, Qt::CaseInsensitive) == 0)
            return routine;
    }
    return nullptr;
}

} // namespace

TCProcedure *TCDatabase::ProcedureByName(const QString &name) { return RoutineByName<TCProcedure>(Routines.get(), name); }

TCFunction *TCDatabase::FunctionByName(const QString &name) { return RoutineByName<TCFunction>(Routines.get(), name); }

} // namespace vx
