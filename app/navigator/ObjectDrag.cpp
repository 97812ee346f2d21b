/*
 * Packs a dragged node into bytes for the clipboard format, unpacks it in the receiving window,
 * and decides which targets take the drop. Encode puts the run's secret first and Decode checks it
 * before reading the rest. DropAccepted then applies one set of rules for the navigator and
 * another for the object list, both built on the kinds of the dragged node, its parent and the
 * target.
 */
#include "app/navigator/ObjectDrag.h"

#include "app/base/ObjectKinds.h"

#include <QDataStream>
#include <QIODevice>
#include <QRandomGenerator>

#include <initializer_list>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

bool In(int k, std::initializer_list<int> kinds)
{
    for (int each : kinds)
        if (each == k)
            return true;
    return false;
}

// Random for each run of the program, made at its first drag.
const QByteArray &RunSecret()
{
    static const QByteArray secret = [] {
        QByteArray bytes(32, '\0');
        // fillRange counts 32-bit words, not bytes: 32 / 4 = 8 words fill the array.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        return bytes;
    }();
    return secret;
}

// Every byte compared, so the time taken tells nothing of the secret.
bool SameSecret(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// Nodes of two windows are one node when they show the same connection at the same place.
bool Same(bool sameConnection, const TDropNode &a, const TDropNode &b)
{
    return sameConnection && a == b;
}

bool NavigatorAccepts(const TObjectDrag &drag, bool same, const TDropNode &n)
{
    if (n.Empty())
        return false;
    const TDropNode &s = drag.Node;
    const int nk = n.Kind();
    const int sk = s.Kind();
    // A node is not dropped on itself; on another connection an equal path is a different node and
    // passes.
    if (Same(same, n, s))
        return false;
    // Over the navigator a node's parent, or for a list item the source list's node.
    const bool ontoParent = Same(same, n, s.Parent());
    if (drag.FromList && drag.Count != 1)
        return false;
    switch (sk) {
    case kind::Database:
        // The server of the same connection is the database's parent, so only another connection's
        // server takes it.
        return !drag.FromList && nk == kind::Server && !ontoParent;
    case kind::Table:
        return (nk == kind::Database && !ontoParent) || nk == kind::Table;
    case kind::Field:
        return nk == kind::Table && !ontoParent;
    case kind::Procedure:
    case kind::Function:
        // A routine goes onto another routine of its kind only when dragged from a list.
        return (nk == kind::Database && !ontoParent) || (drag.FromList && nk == sk);
    default:
        return false;
    }
}

bool ListAccepts(const TObjectDrag &drag, bool same, const TDropNode &t, const TDropNode &selected)
{
    const TDropNode &s = drag.Node;
    const int sk = s.Kind();
    const int tk = t.Empty() ? kind::None : t.Kind();
    if (!drag.FromList) {
        // Free space stands for the selected node, so it must be of the kind the dragged node's
        // parent is, but not that parent itself.
        if (t.Empty())
            return In(sk, {kind::Table, kind::Field, kind::Procedure, kind::Function})
                   && s.Parent().Kind() == selected.Kind() && !Same(same, s.Parent(), selected);
        if (Same(same, t, s) || Same(same, t, s.Parent()))
            return false;
        return (tk == kind::Database && In(sk, {kind::Database, kind::Table, kind::Procedure, kind::Function}))
               || (tk == kind::Table && In(sk, {kind::Table, kind::Field}));
    }
    if (drag.Count != 1)
        return false;
    if (t.Empty())
        return In(sk, {kind::Table, kind::Procedure, kind::Function}) && selected.Kind() == kind::Database
               && !Same(same, s.Parent(), selected);
    const bool itself = Same(same, t, s);
    // A table dropped on a database item of a server's list has tk Database and sk Table, and is
    // taken only from another connection.
    if (itself || tk != sk)
        return !itself && !same && sk == kind::Table && selected.Kind() == kind::Server;
    return sk == kind::Table && selected.Kind() == kind::Database;
}

} // namespace

int TDropNode::Kind() const
{
    return Kinds.isEmpty() ? kind::None : Kinds.last();
}

TDropNode TDropNode::Parent() const
{
    // Both lists shrink together to stay the same length. The parent of a server node is the empty
    // node, as is the parent of an empty one.
    TDropNode parent = *this;
    if (!parent.Kinds.isEmpty()) {
        parent.Kinds.removeLast();
        parent.Path.removeLast();
    }
    return parent;
}

QString TObjectDrag::MimeType()
{
    return u"application/x-vellomarix-object-drag"_s;
}

QByteArray TObjectDrag::Encode() const
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    // Decode reads these in the same order and types; Count is written as qint32 to match.
    stream << RunSecret() << Window << FromList << Node.Kinds << Node.Path << qint32(Count);
    return data;
}

bool TObjectDrag::Decode(const QByteArray &data, TObjectDrag &drag)
{
    QDataStream stream(data);
    QByteArray secret;
    stream >> secret;
    if (stream.status() != QDataStream::Ok || !SameSecret(secret, RunSecret()))
        return false;
    qint32 count = 0;
    // Filled aside, so drag keeps its old value when the data is refused.
    TObjectDrag result;
    stream >> result.Window >> result.FromList >> result.Node.Kinds >> result.Node.Path >> count;
    // Parent() removes from both lists at once and relies on their equal length.
    if (stream.status() != QDataStream::Ok || result.Node.Kinds.size() != result.Node.Path.size()
        || result.Node.Empty())
        return false;
    result.Count = count;
    drag = result;
    return true;
}

bool DropAccepted(const TObjectDrag &drag, bool sameConnection, bool ontoList, const TDropNode &target,
                  const TDropNode &selected)
{
    return ontoList ? ListAccepts(drag, sameConnection, target, selected)
                    : NavigatorAccepts(drag, sameConnection, target);
}

} // namespace vx
