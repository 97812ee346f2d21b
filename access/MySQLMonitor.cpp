/*
 * Logs a connection's statements as typed text entries, or hands them straight to a listener.
 * Append ignores text while Active is false. With OnMonitor set it passes on whatever was cached
 * followed by the new text and stores nothing; otherwise it stores the entry and Trim enforces the
 * size limit. cacheSize_ must equal the summed text lengths in cache_, so the two change together.
 */
#include "access/MySQLMonitor.h"

#include "access/MySQLConnection.h"

namespace vx {

TMySQLMonitor::TMySQLMonitor(QObject *owner) : QObject(owner) {}

TMySQLMonitor::~TMySQLMonitor()
{
    SetConnection(nullptr);
}

void TMySQLMonitor::SetConnection(TMySQLConnection *connection)
{
    if (connection_)
        connection_->UnRegisterMonitor(this);
    connection_ = connection;
    if (connection_)
        connection_->RegisterMonitor(this);
}

void TMySQLMonitor::SetMaxCacheSize(qsizetype size)
{
    maxCacheSize_ = size;
    Append(connection_, QString(), ttQuery);
}

void TMySQLMonitor::SetUseCache(bool value)
{
    useCache_ = value;
    if (!value) {
        cache_.clear();
        cacheSize_ = 0;
    }
}

void TMySQLMonitor::Append(TMySQLConnection *connection, const QString &text, TMySQLTraceType traceType)
{
    if (!Active)
        return;
    if (OnMonitor) {
        const QString cached = ExtractCacheText();
        OnMonitor(connection, cached + text);
        return;
    }
    Entry entry{text + QLatin1String("\r\n"), traceType};
    cacheSize_ += entry.Text.size();
    cache_.push_back(std::move(entry));
    Trim();
}

// Drops whole statements from the front: a statement is its time line, its text and the
// outcome lines that follow it.
void TMySQLMonitor::Trim()
{
    while (cacheSize_ > maxCacheSize_ && !cache_.empty()) {
        bool seenQuery = false;
        // The first entry goes unconditionally, which guarantees progress. With time, query, info,
        // time in the cache, three entries go and the second time line stays at the front. A
        // single statement larger than the limit is dropped as well.
        do {
            seenQuery = seenQuery || cache_.front().Type == ttQuery;
            cacheSize_ -= cache_.front().Text.size();
            cache_.pop_front();
        } while (!cache_.empty()
                 && (cache_.front().Type == ttInfo || (!seenQuery && cache_.front().Type == ttQuery)));
    }
}

QString TMySQLMonitor::CacheText() const
{
    QString text;
    text.reserve(cacheSize_);
    for (const auto &entry : cache_)
        text += entry.Text;
    return text;
}

QString TMySQLMonitor::ExtractCacheText()
{
    const QString text = CacheText();
    cache_.clear();
    cacheSize_ = 0;
    return text;
}

} // namespace vx
