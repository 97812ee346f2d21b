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

// Tells the connection's windows that a list was cleared (defined with the connection).
void NotifyListCleared(TCConnection *connection, const std::type_info &listClass);

template <class T> class TCServerList {
public:
    explicit TCServerList(TCConnection *connection) : connection_(connection) {}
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
    bool Loaded() const { return loaded_; }
    TCConnection *Connection() const { return connection_; }

    // Forgets the entries and tells the windows, every time.
    virtual void Clear()
    {
        Drop();
        NotifyListCleared(connection_, typeid(*this));
    }

    // Without reading: the entry of that name among what is there.
    T *Find(const QString &name) const { return index_.value(Key(name), nullptr); }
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
        loaded_ = false;
        Reindexed();
    }
    void Reindex()
    {
        index_.clear();
        index_.reserve(qsizetype(items_.size()));
        for (const auto &item : items_)
            index_.insert(Key(NameOf(*item)), item.get()); // a later entry replaces an earlier one
        Reindexed();
    }
    // For lists that keep further indexes.
    virtual void Reindexed() {}
    void SetLoaded()
    {
        Reindex();
        loaded_ = true;
    }

    TCConnection *connection_;
    std::vector<std::unique_ptr<T>> items_;
    QHash<QString, T *> index_;
    bool loaded_ = false;
    bool loading_ = false;
};

} // namespace vx
