#pragma once

// The start-up check: fetches the version file on a worker; the GUI thread then stores the
// time of the check and tells of a newer version. Failures are silent. Destroying it aborts
// the download and waits for the worker.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace vx {

class THTTPThread;
class TPPreferences;

class TCheckUpdateThread : public QObject {
    Q_OBJECT
public:
    TCheckUpdateThread(TPPreferences &preferences, const QString &url, QObject *parent = nullptr);
    ~TCheckUpdateThread() override;

    void Start();
    void Abort();
    bool Finished() const { return finished_; }

    // Whether the preferences ask for a check now (at every start, or daily after a day).
    static bool Due(const TPPreferences &preferences);

private:
    void Done();

    TPPreferences &preferences_;
    QByteArray pad_;
    std::unique_ptr<THTTPThread> thread_;
    bool finished_ = false;
    const std::shared_ptr<int> alive_ = std::make_shared<int>();
};

} // namespace vx
