#pragma once

// A sink of the SQL log: every statement a connection sends, and its outcome.

#include "access/SQLSecrets.h" // the log masks passwords: MaskPasswords

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>

namespace vx {

class TMySQLConnection;

enum TMySQLTraceType : std::uint8_t { ttTime = 0, ttQuery = 1, ttInfo = 2 };
using TMySQLTraceTypes = unsigned int; // bit n for trace type n
constexpr TMySQLTraceTypes TraceBit(TMySQLTraceType type) { return 1u << type; }

using TMySQLMonitorEvent = std::function<void(TMySQLConnection *connection, const QString &text)>;

class TMySQLMonitor : public QObject {
    Q_OBJECT
public:
    explicit TMySQLMonitor(QObject *owner = nullptr);
    ~TMySQLMonitor() override;

    bool Active = false;
    TMySQLTraceTypes TraceTypes = TraceBit(ttQuery);
    TMySQLMonitorEvent OnMonitor;

    TMySQLConnection *Connection() const { return connection_; }
    void SetConnection(TMySQLConnection *connection);
    qsizetype MaxCacheSize() const { return maxCacheSize_; }
    void SetMaxCacheSize(qsizetype size);
    bool UseCache() const { return useCache_; }
    void SetUseCache(bool value);

    virtual void Append(TMySQLConnection *connection, const QString &text, TMySQLTraceType traceType);
    QString ExtractCacheText();
    QString CacheText() const;

private:
    void Trim();

    struct Entry {
        QString Text; // with its CR LF
        TMySQLTraceType Type;
    };
    // Whole entries with a running size, so trimming drops whole statements in O(1) each.
    std::deque<Entry> cache_;
    qsizetype cacheSize_ = 0;
    qsizetype maxCacheSize_ = 1048576;
    bool useCache_ = false;
    QPointer<TMySQLConnection> connection_;
};

} // namespace vx
