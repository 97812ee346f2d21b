#pragma once

// The server host's "favicon.ico", fetched once over plain HTTP after a session's first
// connect. The request runs on a thread of its own; the caller never waits for it.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;

namespace vx {

class TCIconFetch {
public:
    // Larger bodies are refused: an icon never needs more, and the peer is not trusted.
    static constexpr qint64 MaxIconBytes = 256 * 1024;
    static constexpr int TimeoutMs = 10000;
    static constexpr int MaxRedirects = 3;

    // Fetches http://host[:port]/favicon.ico. Only a 200 answer calls done, on the
    // application's thread (where context lives) and only while context lives; any failure ends the fetch silently, and a host
    // that is not a plain host name or address sends no request at all. The answer is the
    // fetch's hold on context: once it is dropped the worker never reaches context again, so
    // the context's owner drops it first thing in its destructor, while context is whole.
    [[nodiscard]] static std::shared_ptr<void> Start(const QString &host, QObject *context,
                                                     std::function<void(QByteArray icon)> done, quint16 port = 80);
};

} // namespace vx
