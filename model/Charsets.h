#pragma once

// The server's character sets, sorted by name.

#include "model/ServerList.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vx {

class TCCharsets;
struct TCCollation;

struct TCCharset {
    TCCharsets *Charsets = nullptr;
    QString Name;
    QString Description;
    QString DefaultCollation;
    int MaxLength = -1; // bytes per character; -1 unknown

    // The last of the connection's collations of this character set marked default; none
    // when no collation is.
    TCCollation *GetDefaultCollation() const;
};

class TCCharsets : public TCServerList<TCCharset> {
public:
    using TCServerList::TCServerList;
    TCCharset *GetCharset(int index) const { return Item(index); }
    // The names an old server's "character_sets" variable holds, sorted without regard to case.
    static QStringList NamesFromVariable(const QString &value);

protected:
    void Read() override;
};

} // namespace vx
