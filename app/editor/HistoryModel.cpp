/*
 * Builds and serves a tree of days, statements and repeated runs from XML entries. Add places an
 * entry by comparing it with the tree's last node, and AddNode is the one place that links a node
 * in and tells the views. Each model index carries a raw Node pointer, which stays valid because
 * nodes are held by unique_ptr and are not removed while the model lives. SQL and database texts
 * are read from the XML element on request, while captions are made once in Add.
 */
#include "app/editor/HistoryModel.h"

#include "access/SQLUtils.h"
#include "app/base/ObjectDialogStatement.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"

#include <QFont>
#include <QLocale>
#include <QMimeData>
#include <QtNumeric>

#include <utility>

namespace vx {

using namespace Qt::StringLiterals;

// The root is a Node too, with the default kind nkDay; it is not shown and has no Parent.
struct THistoryModel::Node {
    TNodeKind Kind = nkDay;
    int Image = iiDay;
    QString Caption;
    QDomElement Entry;
    Node *Parent = nullptr;
    std::vector<std::unique_ptr<Node>> Children;

    // Searches the parent's children, so the cost grows with the number of siblings; the root,
    // having no parent, answers 0.
    int Row() const
    {
        for (size_t i = 0; Parent && i < Parent->Children.size(); ++i)
            if (Parent->Children[i].get() == this)
                return int(i);
        return 0;
    }
    Node *Last() const { return Children.empty() ? nullptr : Children.back().get(); }
};

namespace {

// A missing child and an empty one both give empty text; present tells them apart.
QString ChildText(const QDomElement &entry, const QString &name, bool *present = nullptr)
{
    const QDomElement child = entry.firstChildElement(name);
    if (present)
        *present = !child.isNull();
    return child.text();
}

// A number element read back with the file format; missing (or unreadable) gives fallback.
double ChildNumber(const QDomElement &entry, const QString &name, double fallback)
{
    bool present = false;
    const QString text = ChildText(entry, name, &present);
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return present && ok ? value : fallback;
}

// Written in the user's short date format. Add recognises a day by comparing this text, so it also
// serves as the day's key.
QString DayCaption(const QDateTime &when) { return QLocale().toString(when.date(), QLocale::ShortFormat); }

QString TimeCaption(const QDateTime &when) { return QLocale().toString(when.time(), QLocale::LongFormat); }

} // namespace

THistoryModel::THistoryModel(QObject *parent) : QAbstractItemModel(parent), root_(std::make_unique<Node>()) {}

THistoryModel::~THistoryModel() = default;

// An invalid index stands for the root, as Qt uses it for the top level.
THistoryModel::Node *THistoryModel::NodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : root_.get();
}

// The reverse of NodeOf: the root must come back as an invalid index, or views would see it as a
// row.
QModelIndex THistoryModel::IndexOf(const Node *node) const
{
    return !node || node == root_.get() ? QModelIndex() : createIndex(node->Row(), 0, const_cast<Node *>(node));
}

QModelIndex THistoryModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *node = NodeOf(parent);
    if (column != 0 || row < 0 || row >= int(node->Children.size()))
        return {};
    return createIndex(row, 0, node->Children[size_t(row)].get());
}

QModelIndex THistoryModel::parent(const QModelIndex &child) const
{
    // A day's parent is the root, so IndexOf makes this invalid and the day a top-level row.
    return child.isValid() ? IndexOf(NodeOf(child)->Parent) : QModelIndex();
}

int THistoryModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only cells of column 0 have children.
    return parent.column() > 0 ? 0 : int(NodeOf(parent)->Children.size());
}

int THistoryModel::columnCount(const QModelIndex &) const { return 1; }

bool THistoryModel::hasChildren(const QModelIndex &parent) const
{
    const Node *node = NodeOf(parent);
    // Day nodes always show their button.
    return node == root_.get() || node->Kind == nkDay || !node->Children.empty();
}

QVariant THistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *node = NodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // A statement's caption has been through SQLShorten, so its tooltip reads the SQL from the
        // entry; days and repeats show their caption again.
        return role == Qt::ToolTipRole && node->Kind == nkStatement ? QVariant(ChildText(node->Entry, u"sql"_s))
                                                                     : QVariant(node->Caption);
    case Qt::DecorationRole: return SmallImages().Icon(node->Image);
    case Qt::FontRole:
        if (node->Kind == nkDay) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case ImageRole: return node->Image;
    case SQLRole: return node->Kind == nkDay ? QVariant() : QVariant(ChildText(node->Entry, u"sql"_s));
    case DatabaseRole: return node->Kind == nkDay ? QVariant() : QVariant(ChildText(node->Entry, u"database"_s));
    default: return {};
    }
}

Qt::ItemFlags THistoryModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (NodeOf(index)->Kind != nkDay)
        result |= Qt::ItemIsDragEnabled;
    return result;
}

QHash<int, QByteArray> THistoryModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert(ImageRole, "imageIndex");
    names.insert(SQLRole, "sql");
    names.insert(DatabaseRole, "database");
    return names;
}

QStringList THistoryModel::mimeTypes() const { return {u"text/plain"_s}; }

// Carries the SQL of the first index that is not a day and ignores the rest. The caller owns the
// result; null means there is nothing to drag.
QMimeData *THistoryModel::mimeData(const QModelIndexList &indexes) const
{
    for (const QModelIndex &index : indexes)
        if (const Node *node = NodeOf(index); index.isValid() && node->Kind != nkDay) {
            auto *mime = new QMimeData;
            mime->setText(ChildText(node->Entry, u"sql"_s));
            return mime;
        }
    return nullptr;
}

THistoryModel::Node *THistoryModel::AddNode(Node *parent, std::unique_ptr<Node> node)
{
    // Nodes are appended, so the new row is the present child count. The views must be told before
    // the vector changes.
    const int row = int(parent->Children.size());
    beginInsertRows(IndexOf(parent), row, row);
    // Set before endInsertRows, since views may then ask for the new row's parent.
    node->Parent = parent;
    parent->Children.push_back(std::move(node));
    endInsertRows();
    if (row == 0 && parent != root_.get()) // the parent's button may change
        emit dataChanged(IndexOf(parent), IndexOf(parent));
    return parent->Last();
}

// Follows the last child downwards: day, then statement, then its latest run if it was repeated.
QDomElement THistoryModel::LastEntry() const
{
    const Node *node = root_->Last();
    while (node && node->Last())
        node = node->Last();
    return node ? node->Entry : QDomElement();
}

// The same SQL at 10:00, 10:05 and 10:07 gives one statement node; the second call adds repeats
// for 10:00 and 10:05, the third only one for 10:07. Another statement in between starts a new
// node. Nothing is sorted, so entries have to come in the order they should appear.
QModelIndex THistoryModel::Add(const QDomElement &entry)
{
    const QDateTime when = EntryDateTime(entry);
    const QString day = DayCaption(when);
    const QString sql = ChildText(entry, u"sql"_s);

    Node *dayNode = nullptr;
    // Searched from the newest day, where a new entry normally belongs.
    for (auto it = root_->Children.rbegin(); !dayNode && it != root_->Children.rend(); ++it)
        if ((*it)->Caption == day)
            dayNode = it->get();
    if (!dayNode) {
        auto node = std::make_unique<Node>();
        node->Caption = day;
        dayNode = AddNode(root_.get(), std::move(node));
    }

    const auto repeat = [](const QDomElement &of) {
        auto node = std::make_unique<Node>();
        node->Kind = nkRepeat;
        node->Image = iiRepeat;
        node->Caption = TimeCaption(EntryDateTime(of));
        node->Entry = of;
        return node;
    };
    Node *last = root_->Last();
    // Goes to the last node of the whole tree, not of the entry's day; a repeat then leads back to
    // its statement.
    while (last && last->Last())
        last = last->Last();
    Node *statement = !last || last->Kind == nkDay ? nullptr : last->Kind == nkRepeat ? last->Parent : last;
    // The day is compared as well, so a statement run again after midnight gets a node of its own
    // under the new day.
    if (statement && statement->Parent == dayNode && ChildText(statement->Entry, u"sql"_s) == sql) {
        // The first run was so far shown by the statement node alone; it gets its own repeat
        // before the second one is added.
        if (statement->Children.empty())
            AddNode(statement, repeat(statement->Entry));
        AddNode(statement, repeat(entry));
    } else {
        auto node = std::make_unique<Node>();
        node->Kind = nkStatement;
        node->Image = entry.attribute(u"type"_s) == u"query"_s ? iiQuery : iiStatement;
        SQLShorten(sql, 50, node->Caption);
        node->Entry = entry;
        AddNode(dayNode, std::move(node));
    }
    return IndexOf(dayNode);
}

QDomElement THistoryModel::Entry(const QModelIndex &index) const
{
    return index.isValid() ? NodeOf(index)->Entry : QDomElement();
}

int THistoryModel::ImageIndex(const QModelIndex &index) const { return index.isValid() ? NodeOf(index)->Image : -1; }

QDateTime THistoryModel::EntryDateTime(const QDomElement &entry)
{
    // NaN marks a missing number, because any ordinary value, 0 included, could be a day number.
    const double number = ChildNumber(entry, u"datetime"_s, qQNaN());
    return qIsNaN(number) ? QDateTime() : DayNumberToDateTime(number);
}

// Writes every fact it knows of, with a fallback where the entry lacks one, so values from an
// entry shown earlier do not linger.
void THistoryModel::EntryFacts(const QDomElement &entry, TStatementDialog &facts)
{
    const auto integer = [&entry](const QString &name, qint64 fallback) {
        bool ok = false;
        // Empty text fails the conversion, so a missing element takes the fallback as an
        // unreadable one does.
        const qint64 value = ChildText(entry, name).trimmed().toLongLong(&ok);
        return ok ? value : fallback;
    };
    facts.ViewType = entry.attribute(u"type"_s) == u"query"_s ? TStatementDialog::vtQuery : TStatementDialog::vtStatement;
    facts.DatabaseName = ChildText(entry, u"database"_s);
    facts.DateTime = EntryDateTime(entry);
    facts.FieldCount = int(integer(u"fields"_s, -1));
    facts.RecordCount = int(integer(u"records"_s, -1));
    facts.RowsAffected = int(integer(u"rows_affected"_s, -1));
    facts.Info = ChildText(entry, u"info"_s);
    bool idRead = false;
    // Read as unsigned, since an id may be larger than qint64 holds; 0 stands for none.
    const quint64 id = ChildText(entry, u"insert_id"_s).trimmed().toULongLong(&idRead);
    facts.Id = idRead ? id : 0;
    const double duration = ChildNumber(entry, u"execution_time"_s, -1);
    // The stored time is a fraction of a day, turned into seconds: 0.00002 becomes 1.728. Negative
    // values, the fallback among them, become -1.
    facts.StatementTime = duration < 0 ? -1 : duration * 86400.0;
    facts.Source = ChildText(entry, u"sql"_s);
    facts.User.clear();
    facts.Host.clear();
}

namespace {
// One clock for the whole process, shared by all models and created at first use.
THistoryModel::TClock &Clock()
{
    static THistoryModel::TClock clock;
    return clock;
}
} // namespace

// Passing an empty function brings the system clock back; passing the returned one restores the
// earlier state.
THistoryModel::TClock THistoryModel::SetClock(TClock clock) { return std::exchange(Clock(), std::move(clock)); }

QDateTime THistoryModel::Now() { return Clock() ? Clock()() : QDateTime::currentDateTime(); }

// The C locale always writes a point, as ChildNumber expects: 45000.5 becomes "45000.5" even where
// the user's locale writes a comma.
QString THistoryModel::NumberText(double value) { return QLocale::c().toString(value, 'g', 15); }

double THistoryModel::DayNumber(const QDateTime &dateTime) { return DateTimeToDayNumber(dateTime); }

} // namespace vx
