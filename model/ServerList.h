#pragma once

// The common part of the connection's lists: entries read on first use, kept until cleared,
// found by name through a hash index in which the last entry of a name wins.

#include "model/ClientEvent.h"

#include <QHash>
#include <QString>

#include <memory>
#include <typeinfo>
#include <vector>

namespace vx {

class TCConnection;
class TCDatabase;

// Tells the connection's windows that a list (of database, when one) was cleared (defined with
// the connection).
void NotifyListCleared(TCConnection *connection, const std::type_info &listClass, TCDatabase *database = nullptr);
// The connection of a database (defined with the database).
TCConnection *ConnectionOf(const TCDatabase *database);

template <class T> class TCServerList {
public:
    // Whether clearing a list that was never read is news too.
    enum TClearNews { cnAlways, cnWhenLoaded };

    explicit TCServerList(TCConnection *connection, TClearNews news = cnAlways) : connection_(connection), news_(news) {}
    // A list of one database's objects.
    explicit TCServerList(TCDatabase *database, TClearNews news)
        : connection_(nullptr), database_(database), news_(news)
    {
    }
    virtual ~TCServerList() = default;
    TCServerList(const TCServerList &) = delete;
    TCServerList &operator=(const TCServerList &) = delete;

    // Reads the list when it has not been read yet.
    int Count()
    {
        if (!loaded_ && !loading_) {
            loading_ = true;
            struct Done {
                bool &flag;
                ~Done() { flag = false; }
            } done{loading_};
            Read();
        }
        return int(items_.size());
    }
    T *operator[](int index) const { return items_.at(size_t(index)).get(); }
    T *Item(int index) const { return items_.at(size_t(index)).get(); }
    // Reads first when needed; -1 when the list could not be read.
    int LoadedCount()
    {
        const int count = Count();
        return loaded_ ? count : -1;
    }
    bool Loaded() const { return loaded_; }
    TCConnection *Connection() const { return database_ ? ConnectionOf(database_) : connection_; }

    // Forgets the entries and tells the windows (as the list was made to).
    virtual void Clear()
    {
        const bool wasLoaded = loaded_;
        Drop();
        if (!silent_ && (wasLoaded || news_ == cnAlways))
            NotifyListCleared(Connection(), typeid(*this), database_);
    }

    // Without reading: the entry of that name among what is there.
    T *Find(const QString &name) const { return Index().value(Key(name), nullptr); }
    // Reading first when needed.
    T *ByName(const QString &name)
    {
        Count();
        return Find(name);
    }

    const std::vector<std::unique_ptr<T>> &Items() const { return items_; }

protected:
    virtual void Read() = 0;
    // The form of a name the index compares.
    virtual QString Key(const QString &name) const { return name.toUpper(); }
    // Entries without a name (threads) give their own.
    virtual QString NameOf(const T &item) const
    {
        if constexpr (requires { item.Name; })
            return item.Name;
        else
            return {};
    }

    void Drop()
    {
        items_.clear();
        index_.clear();
        indexed_ = true;
        loaded_ = false;
        Reindexed();
    }
    // The index by name is made when it is first looked in: many lists are read only to be shown.
    void Reindex()
    {
        IndexStale();
        Reindexed();
    }
    void IndexStale()
    {
        index_.clear();
        indexed_ = false;
    }
    const QHash<QString, T *> &Index() const
    {
        if (!indexed_) {
            index_.reserve(qsizetype(items_.size()));
            for (const auto &item : items_)
                index_.insert(Key(NameOf(*item)), item.get()); // a later entry replaces an earlier one
            indexed_ = true;
        }
        return index_;
    }
    // For lists that keep further indexes.
    virtual void Reindexed() {}
    void SetLoaded()
    {
        Reindex();
        loaded_ = true;
    }
    // Counts the list as read from here on, whatever the read comes to; indexes it at the end.
    struct TReadAnyway {
        TCServerList &list;
        explicit TReadAnyway(TCServerList &owner) : list(owner) { list.loaded_ = true; }
        ~TReadAnyway() { list.Reindex(); }
        TReadAnyway(const TReadAnyway &) = delete;
        TReadAnyway &operator=(const TReadAnyway &) = delete;
    };
    // For destructors: a list that goes away is no news.
    void Silence() { silent_ = true; }

    TCConnection *connection_;
    TCDatabase *database_ = nullptr;
    TClearNews news_;
    bool silent_ = false;
    std::vector<std::unique_ptr<T>> items_;
    bool loaded_ = false;
    bool loading_ = false;

private:
    mutable QHash<QString, T *> index_;
    mutable bool indexed_ = true;
};

} // namespace vx
