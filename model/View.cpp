/*
 * Keeps a view's source text, parsed details and fields, and loads them on first use. GetDetails
 * fetches the text through GetSourceText, resolves its version comments for the connected server
 * and parses the result; GetFields goes through GetDetails first. The text and the fields come
 * from ReadSources of the database's table list. Clear drops what was loaded, so the next call
 * reads again.
 */
#include "model/View.h"

#include "model/Connection.h"
#include "model/Database.h"
#include "model/Tables.h"

#include <typeindex>

namespace vx {

TCView::TCView(TCDatabase *database, const QString &name) : TCTable(database, name) {}

TCView::~TCView() = default;

void TCView::Clear(TCDatabase *database)
{
    // Remembered before the reset, as only a view that had been read announces its change.
    const bool wasRead = Read;
    Details.reset();
    SourceText.clear();
    Settings.Clear();
    TCTable::Clear(database);
    if (Database && Database->Tables)
        Database->Tables->ViewCleared(this);
    Read = false;
    if (wasRead && Database && Database->Connection())
        Database->Connection()->Notify(std::type_index(typeid(*this)), ceItemsChanged, Database, this);
}

TCViewDetails *TCView::GetDetails()
{
    if (Details)
        return Details.get();
    // Set before the source is read, so a call coming back here meanwhile gets this object instead
    // of starting a second parse.
    Details = std::make_unique<TCViewDetails>();
    if (Database && !Name.isEmpty()) {
        const QString text = GetSourceText();
        if (!text.isEmpty()) {
            const TCConnection *connection = Database->Connection();
            QString name = Name;
            Details->Parse(connection ? connection->ResolveVersionComments(text) : text, name);
            // Parse works on a copy of the name, so an empty result cannot wipe out Name.
            if (!name.isEmpty())
                Name = name;
        }
    }
    return Details.get();
}

TCFields *TCView::GetFields()
{
    GetDetails();
    // Asks only if the fields are still empty after GetDetails().
    if (fields_->GetCount() == 0 && Database && Database->Tables && !Name.isEmpty())
        Database->Tables->ReadSources(this);
    return fields_.get();
}

QString TCView::GetSourceText()
{
    // An empty text is not remembered as read: the next call asks again.
    if (SourceText.isEmpty() && Database && Database->Tables && !Name.isEmpty())
        Database->Tables->ReadSources(this);
    return SourceText;
}

QString TCView::GetSource(bool dropBeforeCreate)
{
    const QString text = GetSourceText();
    QString source;
    // Without a source there is no DROP either, so the result never removes a view it cannot
    // create again.
    if (dropBeforeCreate && !text.isEmpty() && Database)
        source = QStringLiteral("DROP VIEW IF EXISTS ") + Database->EscapeIdentifier(Name) + QStringLiteral(";\r\n");
    return source + text;
}

void TCView::Assign(TCTable &source, bool takeDatabase)
{
    TCTable::Assign(source, takeDatabase);
    if (const auto *view = dynamic_cast<const TCView *>(&source)) {
        Read = view->Read;
        Settings = view->Settings;
        if (view->Details) {
            // Copied into an object of its own, since each view owns its details.
            Details = std::make_unique<TCViewDetails>();
            Details->Assign(*view->Details);
        }
    }
}

} // namespace vx
