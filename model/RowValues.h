#pragma once

// Values of the result rows the model reads its lists from.

#include <QDateTime>
#include <QString>

namespace vx {

class TField;
class TMySQLQuery;

// The text of a column; empty for NULL or a column the result lacks.
QString FieldText(const TField *field);
QString FieldText(const TMySQLQuery &row, const QString &column);
// "YYYY-MM-DD HH:MM:SS" as the server sends it, read from the raw bytes (the field's text
// follows the user's formats) without a format parser: a list of thousands of rows carries
// several per row. Invalid for NULL, the zero date and anything else.
QDateTime FieldDateTime(const TField *field);

} // namespace vx
