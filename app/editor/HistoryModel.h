#pragma once

// The history pane's tree over the session's History.xml: one node per day, under it one node
// per statement, and under a statement run again right after itself one node per run. Nodes
// keep the "sql" element they show; the document stays loaded while the session lives.

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDomElement>

#include <functional>
#include <memory>
#include <vector>

namespace vx {

class TStatementDialog;

class THistoryModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum TNodeKind { nkDay, nkStatement, nkRepeat };
    // Images of the small image list.
    enum : int { iiDay = 81, iiQuery = 82, iiStatement = 83, iiRepeat = 84 };
    // The entry's image, "sql" and "database" texts; roleNames() names them for drops.
    enum : int { ImageRole = Qt::UserRole, SQLRole, DatabaseRole };

    explicit THistoryModel(QObject *parent = nullptr);
    ~THistoryModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    // The entry the tree's last node shows; null when the tree is empty.
    QDomElement LastEntry() const;
    // Adds an "sql" element after the ones shown; answers the day node it went to.
    QModelIndex Add(const QDomElement &entry);
    // The node's entry (null for a day node) and its image.
    QDomElement Entry(const QModelIndex &index) const;
    int ImageIndex(const QModelIndex &index) const;

    // An entry's moment (invalid when it has none) and its numbers as written.
    static QDateTime EntryDateTime(const QDomElement &entry);
    // The statement dialog's facts of an entry; what the entry does not report gets the
    // dialog's "not reported" values.
    static void EntryFacts(const QDomElement &entry, TStatementDialog &facts);
    // The text forms of History.xml's numbers, whatever the user's locale.
    static QString NumberText(double value);
    static double DayNumber(const QDateTime &dateTime);
    // The local time the writer stamps entries with (before the server's offset); a clock set
    // here replaces the system's. Answers the previous clock.
    using TClock = std::function<QDateTime()>;
    static TClock SetClock(TClock clock);
    static QDateTime Now();

private:
    struct Node;
    Node *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const Node *node) const;
    Node *AddNode(Node *parent, std::unique_ptr<Node> node);

    std::unique_ptr<Node> root_;
};

} // namespace vx
