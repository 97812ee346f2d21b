#pragma once

// The rows and columns of the object list: the children of one navigator node, taken from the
// connection's cached model. Cells after the caption are made only when the view asks for them,
// so the list style reads no definitions, sources or counts.

#include "access/FormatSettings.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QTimer;

namespace vx {

class TCConnection;
class TCDatabase;
class TCTable;
class TPPreferences;

class TObjectListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TObjectListModel(TCConnection *connection, TPPreferences *preferences, QObject *parent = nullptr);

    // The server's tools entries (hosts, processes, status, users, variables) below the databases.
    bool ToolsInNavigator = false;
    // Numbers and dates of the cells; the connection's user formats at first.
    TFormatSettings Formats;

    // Rebuilds columns and rows for the children of a navigator node of that kind, in one model
    // reset; the sort order is dropped. The objects of the server and of a database come by
    // caption, as Sort compares them, in blocks of one kind (tables and views, routines,
    // events); a table's parts keep their order. Names select the database and table or view.
    void Fill(int containerKind, const QString &databaseName = {}, const QString &tableName = {});
    int ContainerKind() const { return containerKind_; }

    // Ordinal, case-sensitive comparison of the caption (column 0) or the column's cell texts.
    void Sort(int column, Qt::SortOrder order = Qt::AscendingOrder);
    // -1 while unsorted.
    int SortColumn() const { return sortColumn_; }

    // Of the row as shown (after sorting).
    int ItemKind(int row) const { return Item(row).Kind; }
    QString Caption(int row) const { return Item(row).Caption; }
    // The model object behind the row: TCDatabase, TCTable, TCRoutine, TCEvent, TCIndex, TCField,
    // TCForeignKey, TCTrigger, TCProcess, TCStatus, TCVariable, TCUser or TCHost; none for the
    // tools entries of the server, nor while the rows are stale.
    void *Object(int row) const { return stale_ ? nullptr : Item(row).Object; }

    // The model changed under the rows: their objects may be gone until the next Fill, so only the
    // captions are shown and no object is handed out.
    void Forget();
    bool Stale() const { return stale_; }

    // Editing a caption in place, by shown row: flags() makes the caption editable only when
    // CanEdit answers true; setData(EditRole) answers what OnEdited answers (false keeps it).
    std::function<bool(int row)> CanEdit;
    std::function<bool(int row, const QString &)> OnEdited;
    // Drags: the data of the dragged rows (TObjectDrag); without it no item can be dragged.
    std::function<QByteArray(const QList<int> &rows)> DragData;

    // The cell as the list shows it.
    QString CellText(int row, int column) const;
    bool RightAligned(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override { Sort(column, order); }

    // "#,##0 KB" below 10240 KiB, then MB, then GB (integer divisions).
    static QString KiloBytesText(qint64 kiB, const TFormatSettings &formats);
    // "#,##0 B" below 10240 bytes, then KB, then MB.
    static QString BytesText(qint64 bytes, const TFormatSettings &formats);

private:
    struct TItem {
        int Kind;
        QString Caption;
        void *Object;
    };
    struct TColumn {
        QString Caption;
        bool Right;
    };

    const TItem &Item(int row) const { return items_[size_t(order_[size_t(row)])]; }
    QString Text(int column) const;
    void AddColumn(int text, bool right = false);
    void AddItem(int kind, const QString &caption, void *object);
    // The items from that one to the last, by caption.
    void SortByCaption(size_t from);
    void BuildColumns();
    void FillServer();
    void FillDatabase(TCDatabase *database);
    void FillTable(TCTable *table);
    QString ItemText(const TItem &item, int column) const;
    QString ServerCell(const TItem &item, int column) const;
    QString DatabaseCell(const TItem &item, int column) const;
    QString TablePartCell(const TItem &item, int column) const;
    QString ServerListCell(const TItem &item, int column) const;
    QString DateTimeText(const QDateTime &value) const;
    // Report cells asked while a request runs stay empty; they are shown once it has ended.
    void ShowDeferredCells();

    TCConnection *connection_;
    TPPreferences *preferences_;
    int containerKind_ = -1;
    TCDatabase *database_ = nullptr;
    std::vector<TColumn> columns_;
    std::vector<TItem> items_;
    // Shown row -> index in items_.
    std::vector<int> order_;
    int sortColumn_ = -1;
    bool stale_ = false;
    // The routine sources are read once per fill, when the first routine cell needs them.
    mutable bool routineSourcesTried_ = false;
    mutable bool routineSourcesRead_ = false;
    bool hasUserInfo_ = false;
    QTimer *deferredCells_ = nullptr;
};

} // namespace vx
