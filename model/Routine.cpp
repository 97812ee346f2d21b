#include "model/Routine.h"

namespace vx {

TCRoutine::TCRoutine(TCDatabase *database, const TMySQLQuery *) : Database(database) {}
TCRoutine::~TCRoutine() = default;
void TCRoutine::Clear(TCDatabase *) {}
QString TCRoutine::GetSource(bool) { return Source; }
void TCRoutine::ReadFromDataSet(const TMySQLQuery &) {}
void TCRoutine::Assign(const TCRoutine &) {}

QString StoredObjectText(const QString &serverText)
{
    QString text = serverText;
    text.replace(u'\n', QStringLiteral("\r\n")).replace(QStringLiteral("\r\r\n"), QStringLiteral("\r\n"));
    return text + u';';
}

} // namespace vx
