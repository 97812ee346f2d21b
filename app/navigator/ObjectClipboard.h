#pragma once

// The text of copied objects on the clipboard, and the free name a pasted copy gets. Pure.
//
// One item per object, items joined by ","; the parts of an item (session, then database,
// table and name as its format has them) joined by ".". In every part "\", "." and "," are
// written with a "\" before them, so any name survives; plain names read as they are.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vx::objclip {

// The object format of a kind (clipformat), 0 for kinds that have none.
int FormatOfKind(int kind);
// How many parts an item of the format has: the session, then database, table and name.
int PartCount(int format);

QString ItemText(const QStringList &parts);
QString JoinItems(const QList<QStringList> &items);
// The items with their parts, unescaped; an item has at least one part. Parts beyond the
// format's count belong to the name: the reader joins them back with ".".
QList<QStringList> SplitItems(const QString &text);
// The parts of an item as the format has them: missing ones empty, surplus ones joined into
// the last.
QStringList FitParts(const QStringList &parts, int format);

// The name of a copy of name: the name itself while free, else copyText ("%1 copy") and then
// copyNumberText ("%1 copy (%2)", %2 from 2 on) until free; blanks in a made name become "_",
// and with lowerCase it is in lower case.
QString FreeName(const QString &name, const std::function<bool(const QString &)> &taken, const QString &copyText,
                 const QString &copyNumberText, bool lowerCase);

} // namespace vx::objclip
