// The text of copied objects, the free names of pasted copies and which drops are taken.

#include "app/base/ActionEnabling.h"
#include "app/navigator/ObjectClipboard.h"
#include "app/navigator/ObjectDrag.h"
#include "app/base/ObjectKinds.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QIODevice>
#include <QSet>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// Checks the rules behind copying, pasting and dragging database objects as plain function calls,
// without a window or a server. The first tests turn object paths into text and back and derive
// names for pasted copies. The drag test describes nodes through small builder functions, sends
// each drag through Encode and Decode, and lets DropAccepted judge the decoded result, so data
// lost on the way would show up as well. It ends with data that Decode has to refuse.
TEST(ObjectClipboard, PartsWithSeparatorsComeBackAsTheyWere)
{
    // Plain names read as they are; the session's "." is written "\.".
    EXPECT_EQ(objclip::JoinItems({{u"local.test"_s, u"shop"_s, u"orders"_s}, {u"local.test"_s, u"shop"_s, u"items"_s}}),
              u"local\\.test.shop.orders,local\\.test.shop.items"_s);
    // Each name strains the escaping differently: separators inside a name, the escape character
    // itself, letters outside Latin, and a mix of all three special characters. The name ending in
    // a backslash stands right before a separator, which must not be taken as escaped. The empty
    // name must come back as an empty part and not vanish.
    const QStringList names = {u"a.b"_s, u"x,y"_s, u"c\\d"_s, u"Заказы"_s, u"e\\"_s, u""_s, u"..,,\\\\"_s};
    QList<QStringList> items;
    // The session and database parts carry special characters too, so escaping is tried at every
    // position of the path and not only in the name.
    for (const QString &name : names)
        items.append({u"s.\\"_s, u"d,b"_s, name});
    const QList<QStringList> read = objclip::SplitItems(objclip::JoinItems(items));
    EXPECT_EQ(read, items);
    // Content made without escapes: the surplus parts belong to the name.
    EXPECT_EQ(objclip::FitParts(objclip::SplitItems(u"s.db.t.x.y"_s).first(), clipformat::Tables),
              (QStringList{u"s"_s, u"db"_s, u"t.x.y"_s}));
    // Too few parts are filled up with empty ones to the number the format needs, four for a
    // field, so callers can index them without checking the length. In the table case above, five
    // parts shrink to three and the surplus dots go back into the name.
    EXPECT_EQ(objclip::FitParts({u"s"_s}, clipformat::Fields), (QStringList{u"s"_s, u""_s, u""_s, u""_s}));
}

// The wanted name is tried first, then the copy pattern, then the numbered pattern counting from
// 2. With orders and orders_copy taken, the third attempt gives orders_copy_(2). Blanks turn into
// underscores once a copy name is formed, those of the original name included, so "my table"
// becomes my_table_copy. The lower-case rule likewise touches copies only.
TEST(ObjectClipboard, FreeNamesCountCopiesAndFollowTheCaseRule)
{
    const struct {
        QString name;
        QStringList taken;
        bool lowerCase;
        QString expected;
    } cases[] = {
        {u"orders"_s, {}, false, u"orders"_s},
        {u"orders"_s, {u"orders"_s}, false, u"orders_copy"_s},
        {u"orders"_s, {u"orders"_s, u"orders_copy"_s}, false, u"orders_copy_(2)"_s},
        {u"orders"_s, {u"orders"_s, u"orders_copy"_s, u"orders_copy_(2)"_s}, false, u"orders_copy_(3)"_s},
        {u"my table"_s, {u"my table"_s}, false, u"my_table_copy"_s},
        {u"Orders"_s, {u"Orders"_s}, true, u"orders_copy"_s},
        {u"Orders"_s, {}, true, u"Orders"_s}, // a free name is kept as it is
        {u"t%2"_s, {u"t%2"_s, u"t%2_copy"_s}, false, u"t%2_copy_(2)"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The lookup is exact and holds names in their finished form. FreeName therefore has to
        // ask about orders_copy with its underscore; asking about "orders copy" would find it free
        // and return a taken name.
        const QSet<QString> taken(c.taken.cbegin(), c.taken.cend());
        // In the case of t%2 the name contains a marker of the pattern. Filling in the name first
        // and the number in a second pass would replace that marker too and yield t2_copy_(2), so
        // both values must be put in without rescanning the name.
        EXPECT_EQ(objclip::FreeName(c.name, [&](const QString &n) { return taken.contains(n); }, u"%1 copy"_s,
                                    u"%1 copy (%2)"_s, c.lowerCase),
                  c.expected);
    }
}

TDropNode Node(std::initializer_list<int> kinds, std::initializer_list<QString> path)
{
    // The two lists run in parallel from the server down to the object, so each kind needs a path
    // entry at the same position.
    return {QList<int>(kinds), QStringList(path)};
}
// Without kinds or path, this stands for a mouse that is over no node or item.
const TDropNode None;
const TDropNode Root = Node({kind::Server}, {u"srv"_s});
// All the builders use the same server name, so equal paths can still mean different servers. Only
// the same flag of a case tells them apart.
TDropNode Db(const QString &d) { return Node({kind::Server, kind::Database}, {u"srv"_s, d}); }
TDropNode Table(const QString &d, const QString &t)
{
    return Node({kind::Server, kind::Database, kind::Table}, {u"srv"_s, d, t});
}
TDropNode Column(const QString &d, const QString &t, const QString &c)
{
    // One level deeper than a table, so the table's path is the beginning of the column's path.
    // This lets the cases tell a column's own table from another one.
    return Node({kind::Server, kind::Database, kind::Table, kind::Field}, {u"srv"_s, d, t, c});
}
// For objects that sit beside tables directly in a database. The kind is a parameter because a
// procedure and a function of the same name differ in nothing else.
TDropNode InDb(int k, const QString &d, const QString &name)
{
    return Node({kind::Server, kind::Database, k}, {u"srv"_s, d, name});
}

TEST(ObjectDrag, DropsAreTakenAsTheAcceptanceTablesSay)
{
    // Names for the bare booleans in the table. Nav and List serve twice in each row, first for
    // where the drag started and then for where it is dropped.
    const bool Nav = false, List = true, Same = true, Other = false;
    // The target is the node or item under the mouse, and selected is the node whose content the
    // list shows. Over the empty part of a list the target is None and selected decides:
    // shop.orders is accepted on the list of x but refused on that of shop. From the same server
    // the database shop refuses its own table as well, yet from another server it takes it,
    // although the paths are equal. Drags of more than one item are refused.
    const struct {
        const char *what;
        bool fromList;
        int count;
        TDropNode source;
        bool same;
        bool ontoList;
        TDropNode target;
        TDropNode selected;
        bool accepted;
    } cases[] = {
        // Over the navigator, from the navigator.
        {"node onto itself", Nav, 1, Table(u"shop"_s, u"orders"_s), Same, Nav, Table(u"shop"_s, u"orders"_s), Root, false},
        {"nothing under the mouse", Nav, 1, Table(u"shop"_s, u"orders"_s), Same, Nav, None, Root, false},
        {"database onto its own server", Nav, 1, Db(u"shop"_s), Same, Nav, Root, Root, false},
        {"database onto another server", Nav, 1, Db(u"shop"_s), Other, Nav, Root, Root, true},
        {"database onto a database", Nav, 1, Db(u"shop"_s), Other, Nav, Db(u"x"_s), Root, false},
        {"table onto another database", Nav, 1, Table(u"shop"_s, u"orders"_s), Same, Nav, Db(u"x"_s), Root, true},
        {"table onto its database", Nav, 1, Table(u"shop"_s, u"orders"_s), Same, Nav, Db(u"shop"_s), Root, false},
        {"table onto its namesake elsewhere", Nav, 1, Table(u"shop"_s, u"orders"_s), Other, Nav, Db(u"shop"_s), Root, true},
        {"table onto a table", Nav, 1, Table(u"shop"_s, u"orders"_s), Same, Nav, Table(u"x"_s, u"t"_s), Root, true},
        {"table onto a column", Nav, 1, Table(u"shop"_s, u"orders"_s), Same, Nav, Column(u"x"_s, u"t"_s, u"c"_s), Root, false},
        {"column onto its own table", Nav, 1, Column(u"shop"_s, u"orders"_s, u"id"_s), Same, Nav, Table(u"shop"_s, u"orders"_s), Root, false},
        {"column onto another table", Nav, 1, Column(u"shop"_s, u"orders"_s, u"id"_s), Same, Nav, Table(u"shop"_s, u"items"_s), Root, true},
        {"column onto a database", Nav, 1, Column(u"shop"_s, u"orders"_s, u"id"_s), Same, Nav, Db(u"x"_s), Root, false},
        {"procedure onto another database", Nav, 1, InDb(kind::Procedure, u"shop"_s, u"p"_s), Same, Nav, Db(u"x"_s), Root, true},
        {"procedure onto its database", Nav, 1, InDb(kind::Procedure, u"shop"_s, u"p"_s), Same, Nav, Db(u"shop"_s), Root, false},
        {"function onto a table", Nav, 1, InDb(kind::Function, u"shop"_s, u"f"_s), Same, Nav, Table(u"x"_s, u"t"_s), Root, false},
        {"view onto a database", Nav, 1, InDb(kind::View, u"shop"_s, u"v"_s), Same, Nav, Db(u"x"_s), Root, false},
        // Over the navigator, from a list.
        {"item onto its own node", List, 1, Table(u"shop"_s, u"orders"_s), Same, Nav, Table(u"shop"_s, u"orders"_s), Root, false},
        {"list table onto its list's database", List, 1, Table(u"shop"_s, u"orders"_s), Same, Nav, Db(u"shop"_s), Root, false},
        {"list table onto another database", List, 1, Table(u"shop"_s, u"orders"_s), Same, Nav, Db(u"x"_s), Root, true},
        {"several list tables", List, 2, Table(u"shop"_s, u"orders"_s), Same, Nav, Db(u"x"_s), Root, false},
        {"list table onto a table", List, 1, Table(u"shop"_s, u"orders"_s), Same, Nav, Table(u"shop"_s, u"items"_s), Root, true},
        {"list column onto its list's table", List, 1, Column(u"shop"_s, u"orders"_s, u"id"_s), Same, Nav, Table(u"shop"_s, u"orders"_s), Root, false},
        {"list column onto another table", List, 1, Column(u"shop"_s, u"orders"_s, u"id"_s), Same, Nav, Table(u"shop"_s, u"items"_s), Root, true},
        {"list procedure onto a procedure", List, 1, InDb(kind::Procedure, u"shop"_s, u"p"_s), Same, Nav, InDb(kind::Procedure, u"x"_s, u"q"_s), Root, true},
        {"list procedure onto a function", List, 1, InDb(kind::Procedure, u"shop"_s, u"p"_s), Same, Nav, InDb(kind::Function, u"x"_s, u"q"_s), Root, false},
        {"list function onto its list's database", List, 1, InDb(kind::Function, u"shop"_s, u"f"_s), Same, Nav, Db(u"shop"_s), Root, false},
        // Over a list, from the navigator.
        {"table onto a database item", Nav, 1, Table(u"shop"_s, u"orders"_s), Same, List, Db(u"x"_s), Root, true},
        {"table onto its database item", Nav, 1, Table(u"shop"_s, u"orders"_s), Same, List, Db(u"shop"_s), Root, false},
        {"table onto its own item", Nav, 1, Table(u"shop"_s, u"orders"_s), Same, List, Table(u"shop"_s, u"orders"_s), Db(u"shop"_s), false},
        {"table onto a table item", Nav, 1, Table(u"shop"_s, u"orders"_s), Same, List, Table(u"shop"_s, u"items"_s), Db(u"shop"_s), true},
        {"database onto a database item", Nav, 1, Db(u"shop"_s), Same, List, Db(u"x"_s), Root, true},
        {"column onto a table item", Nav, 1, Column(u"shop"_s, u"orders"_s, u"id"_s), Same, List, Table(u"shop"_s, u"items"_s), Db(u"shop"_s), true},
        {"column onto a database item", Nav, 1, Column(u"shop"_s, u"orders"_s, u"id"_s), Same, List, Db(u"x"_s), Root, false},
        {"procedure onto a table item", Nav, 1, InDb(kind::Procedure, u"shop"_s, u"p"_s), Same, List, Table(u"x"_s, u"t"_s), Db(u"x"_s), false},
        {"table onto another database's list", Nav, 1, Table(u"shop"_s, u"orders"_s), Same, List, None, Db(u"x"_s), true},
        {"table onto its database's list", Nav, 1, Table(u"shop"_s, u"orders"_s), Same, List, None, Db(u"shop"_s), false},
        {"table onto the server's list", Nav, 1, Table(u"shop"_s, u"orders"_s), Same, List, None, Root, false},
        {"column onto another table's list", Nav, 1, Column(u"shop"_s, u"orders"_s, u"id"_s), Same, List, None, Table(u"shop"_s, u"items"_s), true},
        {"database onto a list", Nav, 1, Db(u"shop"_s), Other, List, None, Root, false},
        // Over a list, from a list.
        {"list table onto a database item of another server", List, 1, Table(u"shop"_s, u"orders"_s), Other, List, Db(u"x"_s), Root, true},
        {"list table onto a database item of its server", List, 1, Table(u"shop"_s, u"orders"_s), Same, List, Db(u"x"_s), Root, false},
        {"list table onto itself", List, 1, Table(u"shop"_s, u"orders"_s), Same, List, Table(u"shop"_s, u"orders"_s), Db(u"shop"_s), false},
        {"list table onto another table item", List, 1, Table(u"shop"_s, u"orders"_s), Same, List, Table(u"shop"_s, u"items"_s), Db(u"shop"_s), true},
        {"list procedure onto another procedure item", List, 1, InDb(kind::Procedure, u"shop"_s, u"p"_s), Same, List, InDb(kind::Procedure, u"shop"_s, u"q"_s), Db(u"shop"_s), false},
        {"list table onto another database's list", List, 1, Table(u"shop"_s, u"orders"_s), Same, List, None, Db(u"x"_s), true},
        {"list table onto its own list", List, 1, Table(u"shop"_s, u"orders"_s), Same, List, None, Db(u"shop"_s), false},
        {"list table onto its namesake's list elsewhere", List, 1, Table(u"shop"_s, u"orders"_s), Other, List, None, Db(u"shop"_s), true},
        {"list column onto a list", List, 1, Column(u"shop"_s, u"orders"_s, u"id"_s), Same, List, None, Table(u"shop"_s, u"items"_s), false},
        {"several list tables onto a list", List, 3, Table(u"shop"_s, u"orders"_s), Same, List, None, Db(u"x"_s), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TObjectDrag drag;
        // A value other than zero, so that a window number lost in the encoding would be noticed
        // below.
        drag.Window = 7;
        drag.FromList = c.fromList;
        drag.Count = c.count;
        drag.Node = c.source;
        // What a drag carries decodes to what it was.
        TObjectDrag read;
        // The checks that follow use the decoded drag, so there is no point in going on with this
        // case if decoding fails.
        ASSERT_TRUE(TObjectDrag::Decode(drag.Encode(), read));
        EXPECT_EQ(read.Node, drag.Node);
        EXPECT_EQ(read.Window, 7u);
        // The verdict is asked for the decoded drag, not the original, just as a drop target would
        // have to do it.
        EXPECT_EQ(DropAccepted(read, c.same, c.ontoList, c.target, c.selected), c.accepted);
    }
    TObjectDrag read;
    // Plain text that has no drag structure must give false and not a half-filled drag that is
    // then used.
    EXPECT_FALSE(TObjectDrag::Decode(QByteArray("no drag"), read));
    // Another program's data under the type: without this run's secret, or with another one.
    TObjectDrag drag;
    drag.Window = 1;
    drag.Node = Table(u"shop"_s, u"orders"_s);
    // Three beginnings are tried: none at all, 32 bytes of filler, and a piece of a genuine
    // encoding. QDataStream puts a four-byte length before a byte array, so mid(4, 31) steps over
    // that length and takes the 31 bytes after it. A partly matching beginning must be refused
    // like a wholly different one.
    for (const QByteArray &secret : {QByteArray(), QByteArray(32, 'x'), drag.Encode().mid(4, 31)}) {
        QByteArray forged;
        QDataStream stream(&forged, QIODevice::WriteOnly);
        // A null array means that nothing is written, not even a length, so the data then starts
        // directly with the window number.
        if (!secret.isNull())
            stream << secret;
        // The stream writes each value in the width of its type, so the count is given as qint32
        // to fix it at four bytes.
        stream << drag.Window << drag.FromList << drag.Node.Kinds << drag.Node.Path << qint32(1);
        EXPECT_FALSE(TObjectDrag::Decode(forged, read));
    }
}

} // namespace
