/*
 * Builds the handlers behind the object actions and runs them on whatever the site reports as
 * focused or selected. The differences between kinds lie in the TObjectKind table: the handlers
 * are made by walking it, and an entry without an optional function such as Create or Empty is
 * passed over by that command. The list commands look up the selected rows when they run, not when
 * the handler is made, and report back to the site so that the pane can follow. Renames come in
 * separately, with a tree node or a list row and the new caption.
 */
#include "app/navigator/ObjectCommands.h"

#include "app/navigator/ObjectKind.h"
#include "app/navigator/ObjectListModel.h"
#include "app/navigator/ObjectSite.h"
#include "settings/forms/UIFunctions.h"

#include <QModelIndex>

#include <algorithm>
#include <cstring>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

using namespace objectkind;

// ---------------------------------------------------------------------------------------------
// The commands on the focused node and the selected items

void CreateOf(TObjectSite &site, const TObjectKind &k)
{
    if (site.Connection())
        k.Create(site);
}

void EditFocused(TObjectSite &site, const TObjectKind &k)
{
    if (site.Connection())
        k.Edit(site, site.FocusedPlace());
}

void EditListed(TObjectSite &site, const TObjectKind &k)
{
    const QList<int> rows = site.SelectedListRows();
    if (!site.Connection() || !site.List())
        return;
    // With no row selected the edit goes to the node the list belongs to, if the kind permits
    // that. Otherwise a kind with EditSelection receives all the rows, and any other kind edits
    // the first row alone.
    if (rows.isEmpty()) {
        if (k.EditsListNode)
            k.Edit(site, site.ListNode());
    } else if (k.EditSelection) {
        k.EditSelection(site, rows);
    } else if (const TObjectKind *first = TObjectKind::Of(site.List()->ItemKind(rows.first()));
               first && std::strcmp(first->Noun, k.Noun) == 0) {
        // The nouns were compared rather than the table entries, because kinds that share a noun
        // also share its action. A first row with another noun is left alone.
        k.Edit(site, ListPlace(site, rows.first()));
    }
}

void DeleteListed(TObjectSite &site)
{
    TObjectListModel *list = site.List();
    const QList<int> selected = list ? site.SelectedListRows() : QList<int>();
    if (!site.Connection() || selected.isEmpty())
        return;
    // The first item's kind decides; a kind without a delete asks nothing.
    const TObjectKind *k = TObjectKind::Of(list->ItemKind(selected.first()));
    if (!k || !k->DeleteMany || (k->NeedsHosts && !HostsAvailable(site)))
        return;
    QString question = Text(selected.size() == 1 ? k->DeleteText : 413, list->Caption(selected.first()));
    if (k->DeleteNote)
        question += k->DeleteNote(site, selected);
    // No and Cancel both end the command here, before the site is told anything.
    if (MsgBox(question, Text(101), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    // Has to come after the confirmation and before the deletion: the site folds the selected tree
    // node while the objects still exist.
    site.ListDeleting();

    // Items of other kinds are not sent: a list entry named like an object must not drop it.
    TListItems items{k->Kind, {}, {}};
    for (int row : selected)
        if (const TObjectKind *other = TObjectKind::Of(list->ItemKind(row)); other && other->DeleteGroup == k->DeleteGroup) {
            // Rows and Names grow in step, so the same position in both belongs to the same item.
            // Kinds of one DeleteGroup go together even if their kind numbers differ.
            items.Rows.append(row);
            items.Names.append(list->Caption(row));
        }
    // A kind whose list follows the model needs no refresh from here; for the others the list is
    // refreshed once DeleteMany reports success.
    if (k->DeleteMany(site, items) && !k->ListFollowsModel)
        site.ListChanged();
}

void EmptyFocused(TObjectSite &site)
{
    const TObjectPlace place = site.FocusedPlace();
    const TObjectKind *k = TObjectKind::Of(place.Kind);
    if (!site.Connection() || !k || !k->Empty)
        return;
    // The question is handed to the kind's Empty as a callback, whereas the list command asks
    // first and then passes a callback that agrees to everything.
    const auto ask = [k](const QString &name) { return Confirm(k->EmptyText, name, 47); };
    if (k->Empty(site, place, ask).value_or(false))
        site.ContentChanged();
}

void EmptyListed(TObjectSite &site)
{
    TObjectListModel *list = site.List();
    const QList<int> rows = list ? site.SelectedListRows() : QList<int>();
    if (!site.Connection() || rows.isEmpty())
        return;
    // Used after the user has already confirmed, in either branch below.
    const auto goOn = [](const QString &) { return true; };
    bool done = true;
    if (rows.size() == 1) {
        const TObjectKind *k = TObjectKind::Of(list->ItemKind(rows.first()));
        if (!k || !k->Empty || !Confirm(k->EmptyText, list->Caption(rows.first()), 47))
            return;
        done = k->Empty(site, ListPlace(site, rows.first()), goOn).value_or(false);
    } else {
        // Several rows are confirmed once, with the text of the kind that contains them, not row
        // by row.
        const TObjectKind *container = TObjectKind::Of(list->ContainerKind());
        if (!container || !container->EmptyManyText || !Confirm(container->EmptyManyText, {}, 47))
            return;
        // Items of a kind that holds no data are passed over.
        for (int row : rows)
            if (const TObjectKind *k = TObjectKind::Of(list->ItemKind(row)); k && k->Empty)
                if (!k->Empty(site, ListPlace(site, row), goOn).value_or(true)) {
                    // Reached on an explicit false. A result without a value counts as true here,
                    // unlike for a single row, so that one row without an outcome does not end the
                    // run.
                    done = false;
                    break;
                }
    }
    if (done)
        site.ContentChanged();
}

} // namespace

TObjectCommands::THandlers TObjectCommands::CreateHandlers()
{
    THandlers handlers;
    for (const TObjectKind &k : TObjectKind::All()) {
        const QString name = u"aDCreate"_s + QString::fromLatin1(k.Noun);
        // The name is compared with the last handler alone, so kinds that share a noun have to
        // follow one another in the table to get a single create action. The handlers refer to
        // this object and to the table entry, and both must outlive them.
        if (k.Create && (handlers.isEmpty() || handlers.last().first != name))
            handlers.append({name, [this, &k] { CreateOf(site_, k); }});
    }
    return handlers;
}

TObjectCommands::THandlers TObjectCommands::FocusHandlers(TObjectSource source)
{
    using THandler = std::function<void()>;
    const bool list = source == TObjectSource::List;
    THandlers handlers;
    // The first kind of a noun names its actions' handlers.
    const auto add = [&handlers](const QString &name, THandler handler) {
        // A null handler is added too and then holds the name: a later kind with the same noun
        // cannot put its own handler in its place.
        if (std::none_of(handlers.begin(), handlers.end(), [&name](const auto &h) { return h.first == name; }))
            handlers.append({name, std::move(handler)});
    };
    for (const TObjectKind &k : TObjectKind::All()) {
        const QString noun = QString::fromLatin1(k.Noun);
        THandler edit, remove;
        if (list) {
            edit = [this, &k] { EditListed(site_, k); };
            // Every delete of the list sends its selected items.
            remove = [this] { DeleteListed(site_); };
        } else {
            if (!k.ListOnly)
                edit = [this, &k] { EditFocused(site_, k); };
            if (k.DeleteOne)
                remove = [this, &k] {
                    if (site_.Connection())
                        k.DeleteOne(site_, site_.FocusedPlace());
                };
        }
        add(u"aDEdit"_s + noun, std::move(edit));
        // A kind without a delete text adds no delete action of its own, while one with a text but
        // no DeleteOne adds a null handler for the navigator.
        if (k.DeleteText)
            add(u"aDDelete"_s + noun, std::move(remove));
    }
    add(u"aDEmpty"_s, list ? THandler([this] { EmptyListed(site_); }) : THandler([this] { EmptyFocused(site_); }));
    return handlers;
}

bool TObjectCommands::Run(const QString &actionName, TObjectSource source)
{
    // The handlers are built afresh for the call, the create actions first. A null handler counts
    // as not found. The result tells that a handler ran, not that the command succeeded.
    for (const THandlers &handlers : {CreateHandlers(), FocusHandlers(source)})
        for (const auto &[name, handler] : handlers)
            if (name == actionName && handler) {
                handler();
                return true;
            }
    return false;
}

bool TObjectCommands::Edit(const TObjectPlace &place)
{
    const TObjectKind *k = TObjectKind::Of(place.Kind);
    return k && site_.Connection() && k->Edit(site_, place);
}

bool TObjectCommands::CanRename(int itemKind, bool list) const
{
    const TObjectKind *k = TObjectKind::Of(itemKind);
    return k && k->CanRename && k->CanRename(site_.Connection(), list);
}

bool TObjectCommands::RenameNode(const QModelIndex &node, const QString &newName)
{
    if (!site_.Connection() || !node.isValid())
        return false;
    const TObjectPlace place = site_.NodePlace(node);
    // An unchanged caption ends like a refused one, without reaching the server. CanRename also
    // proves that the kind has a table entry, which the next line relies on when it uses the
    // result of Of unchecked.
    if (!CanRename(place.Kind, false) || newName.isEmpty() || newName == place.Name)
        return false;
    return TObjectKind::Of(place.Kind)->Rename(site_, place, newName);
}

bool TObjectCommands::RenameListRow(int row, const QString &newName)
{
    TObjectListModel *list = site_.List();
    if (!site_.Connection() || !list || row < 0 || row >= list->rowCount())
        return false;
    // The list's node supplies the database and the table; kind, name and row number are then
    // replaced by those of the row. The same place thus fits objects at different depths.
    TObjectPlace place = site_.ListNode();
    place.Kind = list->ItemKind(row);
    place.Name = list->Caption(row);
    place.Row = row;
    if (!CanRename(place.Kind, true) || newName == place.Name)
        return false;
    const bool done = TObjectKind::Of(place.Kind)->Rename(site_, place, newName);
    // ListItemRenamed closes the grid's data set, so a refused or failed rename must not get
    // there.
    if (done)
        site_.ListItemRenamed();
    return done;
}

} // namespace vx
