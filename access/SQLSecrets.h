#pragma once

// Passwords inside SQL texts that leave the server: the SQL log, error texts, the history.
//
// A secret is the value after IDENTIFIED ... BY / AS / USING and every string up to the end of
// that clause (REPLACE 'old' included); the value after SET PASSWORD ... = and every string up
// to the end of that statement; the arguments of PASSWORD(...) and OLD_PASSWORD(...); the value
// of PASSWORD / ..._PASSWORD [=] (CHANGE MASTER, CREATE SERVER OPTIONS, START SLAVE), of
// REPLACE '...' and of CONNECTION [=] '...'; a string that holds a statement with a secret.
// Words match in any case with comments between them. The server's sql_mode and version decide
// how a backslash in a string and a /*!...*/ comment read, so every reading is masked: it may
// mask a little more, never less.

#include <QString>

namespace vx {

// The text with every secret replaced by '***'. Text without secrets comes back unchanged.
QString MaskPasswords(const QString &sql);

// A server or client error text raised for Sql, with every part of Sql's secrets it quotes
// masked: the syntax error's "near '...'" excerpt (also when cut short) and any other quote of a
// secret value.
QString MaskPasswordsInError(const QString &sql, const QString &message);

// True when Sql holds a secret: such a statement must never be kept in the history file.
bool KeepOutOfHistory(const QString &sql);

} // namespace vx
