#pragma once

// A character set list and the collation list that follows it: the collations of the chosen
// character set, its default one chosen when the user opens the list with none chosen, and
// the stored character set back when the user leaves the list on its empty entry.

#include <QObject>
#include <QString>

class QComboBox;

namespace vx {

class TCConnection;
class TDropDownComboBox;

class TCharsetCollationPair : public QObject {
    Q_OBJECT
public:
    TCharsetCollationPair(QComboBox *charset, TDropDownComboBox *collation, QObject *parent = nullptr);

    // An empty entry, then the connection's character sets; nothing chosen.
    void Fill(TCConnection *connection);
    // Chooses the character set and, when it is not the set's default, the collation. The
    // character set is also what leaving the list empty restores.
    void SetValues(const QString &charset, const QString &collation);
    QString Charset() const;
    QString Collation() const;
    // The stored character set back when the list is left on its empty entry.
    void LeaveCharset();

private:
    void FillCollations();
    QString DefaultCollation() const;

    QComboBox *charset_;
    TDropDownComboBox *collation_;
    TCConnection *connection_ = nullptr;
    QString stored_;
};

} // namespace vx
