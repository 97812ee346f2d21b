/*
 * Keeps a collation list in step with a character set list. Each change of the character set index
 * rebuilds the collation list from the connection's collations, and the default collation is only
 * worked out when it is needed. The code expects Fill first, which loads the names, and then
 * SetValues, which looks its arguments up in the filled lists.
 */
#include "editors/CharsetCollationPair.h"

#include "editors/DropDownComboBox.h"
#include "model/Charsets.h"
#include "model/Collations.h"
#include "model/Connection.h"

#include <QSignalBlocker>
#include <QStringList>

namespace vx {

TCharsetCollationPair::TCharsetCollationPair(QComboBox *charset, TDropDownComboBox *collation, QObject *parent)
    : QObject(parent), charset_(charset), collation_(collation)
{
    connect(charset_, &QComboBox::currentIndexChanged, this, &TCharsetCollationPair::FillCollations);
    connect(collation_, &TDropDownComboBox::DropDown, this, [this] {
        // Index -1 (nothing chosen) and index 0 (the empty entry) both count as no choice, so a
        // collation already picked is left alone.
        if (collation_->currentIndex() > 0)
            return;
        const QString name = DefaultCollation();
        for (int i = 1; i < collation_->count(); ++i)
            if (collation_->itemText(i).compare(name, Qt::CaseInsensitive) == 0) {
                collation_->setCurrentIndex(i);
                break;
            }
    });
}

void TCharsetCollationPair::Fill(TCConnection *connection)
{
    connection_ = connection;
    stored_.clear();
    QStringList names{QString()};
    if (connection_ && connection_->Charsets)
        for (int i = 0; i < connection_->Charsets->Count(); ++i)
            names.append(connection_->Charsets->GetCharset(i)->Name);
    {
        // With the signals blocked, clearing and filling the list does not rebuild the collations
        // at each step. The call to FillCollations at the end does it once.
        const QSignalBlocker blocker(charset_);
        // A list shown already stays: an editor is filled at every opening, mostly with the same.
        bool same = charset_->count() == names.size();
        for (qsizetype i = 0; same && i < names.size(); ++i)
            same = charset_->itemText(int(i)) == names.at(i);
        if (!same) {
            charset_->clear();
            charset_->addItems(names);
        } else if (charset_->isEditable()) {
            charset_->setEditText(QString());
        }
        charset_->setCurrentIndex(-1);
    }
    FillCollations();
}

void TCharsetCollationPair::FillCollations()
{
    collation_->clear();
    collation_->addItem(QString());
    const QString name = Charset();
    TCCharset *charset = connection_ && !name.isEmpty() ? connection_->CharsetByName(name) : nullptr;
    if (charset && connection_->Collations)
        for (int i = 0; i < connection_->Collations->Count(); ++i) {
            const TCCollation *collation = connection_->Collations->GetCollation(i);
            // Collations are matched by the character set object. With an unknown or empty
            // character set the list holds just its empty entry.
            if (collation->Charset == charset)
                collation_->addItem(collation->Name);
        }
    // A combo box can make its first added item current, so the choice is taken back to none.
    collation_->setCurrentIndex(-1);
}

QString TCharsetCollationPair::DefaultCollation() const
{
    const QString name = Charset();
    if (!connection_ || name.isEmpty() || !connection_->Collations)
        return {};
    for (int i = 0; i < connection_->Collations->Count(); ++i) {
        const TCCollation *collation = connection_->Collations->GetCollation(i);
        if (collation->Default && collation->Charset && collation->Charset->Name.compare(name, Qt::CaseInsensitive) == 0)
            return collation->Name;
    }
    return {};
}

void TCharsetCollationPair::SetValues(const QString &charset, const QString &collation)
{
    stored_ = charset;
    // The change of index runs FillCollations at once, so the collation below is looked up in the
    // new list. MatchFixedString ignores case: "UTF8" finds "utf8".
    charset_->setCurrentIndex(charset.isEmpty() ? -1 : charset_->findText(charset, Qt::MatchFixedString));
    // A default collation is not selected, so Collation() stays empty for it after a fresh Fill.
    if (!collation.isEmpty() && collation.compare(DefaultCollation(), Qt::CaseInsensitive) != 0)
        collation_->setCurrentIndex(collation_->findText(collation, Qt::MatchFixedString));
}

QString TCharsetCollationPair::Charset() const { return charset_->currentText().trimmed(); }
QString TCharsetCollationPair::Collation() const { return collation_->currentText().trimmed(); }

void TCharsetCollationPair::LeaveCharset()
{
    if (charset_->currentIndex() == 0 && !stored_.isEmpty())
        charset_->setCurrentIndex(charset_->findText(stored_, Qt::MatchFixedString));
}

} // namespace vx
