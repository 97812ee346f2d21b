#pragma once

// What a drag of a navigator node or an object-list item carries between the client windows
// of the program, and which drops over a navigator or an object list take it. Pure but for
// the run's secret every drag carries.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vx {

// A navigator node by its place: kinds and captions from the server node down to it. An item
// of the object list is the node it would be: the list's node, then the item. Empty: none.
struct TDropNode {
    QList<int> Kinds;
    QStringList Path;

    bool Empty() const { return Kinds.isEmpty(); }
    int Kind() const;
    TDropNode Parent() const;
    // The caption of the node at that depth (0: the server); '' beyond the path.
    QString At(int depth) const { return Path.value(depth); }
    bool operator==(const TDropNode &other) const = default;
};

struct TObjectDrag {
    quint64 Window = 0;    // TNavigatorPane::WindowId() of the source window
    bool FromList = false;
    TDropNode Node;
    int Count = 1;         // list: the items dragged together

    static QString MimeType();
    // With the run's secret: another program's data under the type does not know it.
    QByteArray Encode() const;
    // False for data that is no such drag of this run.
    static bool Decode(const QByteArray &data, TObjectDrag &drag);
};

// Whether a drop over a window's navigator (OntoList false) or object list is taken.
// sameConnection: the source window works on this window's connection; target: the node or
// item under the mouse (list: empty for free space); selected: this window's selected node,
// whose children its list shows.
bool DropAccepted(const TObjectDrag &drag, bool sameConnection, bool ontoList, const TDropNode &target,
                  const TDropNode &selected);

} // namespace vx
