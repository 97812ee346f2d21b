#pragma once

// The server's variables: SHOW VARIABLES, the server's clock, and the session values that list
// lacks. Reading them also sets what the whole model relies on: the server time offset, the
// case rule of names, the identifier quote and the largest packet.

#include "model/ServerList.h"

#include <QString>
#include <QStringList>

namespace vx {

struct TCVariable {
    QString Name; // lower case, as the server writes it
    QString Value;
    void Assign(const TCVariable &source) { *this = source; }
    // "1", "TRUE" or "ON".
    bool GetAsBoolean() const;
};

class TCVariables : public TCServerList<TCVariable> {
public:
    using TCServerList::TCServerList;
    TCVariable *GetVariable(int index) const { return Item(index); }
    // Asks the server for session values by name ("autocommit"), each added when the list
    // lacks it; a name the server does not know is dropped and the rest asked again.
    void AddSessionValues(QStringList names);
    // The session values an old server's SHOW VARIABLES may lack, by server version.
    static QStringList SessionValueNames(int serverVersion);

protected:
    void Read() override;

private:
    void Insert(const QString &name, const QString &value);
    void ApplyToConnection();
};

} // namespace vx
