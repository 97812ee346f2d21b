#pragma once

// What a view's CREATE VIEW text says besides its name: algorithm, definer, SQL security, check
// option and the SELECT statement.

#include <QString>

namespace vx {

enum TCViewAlgorithm : quint8 { vaUndefined, vaMerge, vaTemptable };
enum TCViewCheckOption : quint8 { voNone, voDefault, voCascaded, voLocal };
enum TCSecurityType : quint8 { seDefiner, seInvoker };

class TCViewDetails {
public:
    TCViewDetails() { Clear(); }
    virtual ~TCViewDetails() = default;

    TCViewAlgorithm Algorithm = vaUndefined;
    TCViewCheckOption CheckOption = voNone;
    // User, "@" and host, without quotes; a role without "@"; empty: none.
    QString Definer;
    TCSecurityType Security = seDefiner;
    QString Stmt;

    virtual void Assign(const TCViewDetails &source);
    virtual void Clear();
    // Reads a CREATE VIEW text as the server writes it; the view's name (the name part of a
    // qualified one) goes to name. Version comments must be resolved already.
    void Parse(const QString &createView, QString &name);
};

} // namespace vx
