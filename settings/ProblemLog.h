#pragma once

// The one place where settings that could not be read or written are reported, so the main
// window can show every problem (language file, preferences, registry, sessions) in one list.

#include <QList>
#include <QString>

#include <functional>
#include <mutex>

namespace vx {

class TProblemLog {
public:
    struct TProblem {
        QString Source; // which part reported it, e.g. "Registry"
        QString Text;
        bool operator==(const TProblem &) const = default;
    };

    // The log every part of the program reports into.
    static TProblemLog &Shared();

    TProblemLog() = default;
    TProblemLog(const TProblemLog &) = delete;
    TProblemLog &operator=(const TProblemLog &) = delete;

    // Appends the problem, writes it to the debug output, then calls the change callback
    // on the reporting thread, where the reporter may still hold its own locks: the callback
    // should only schedule work (a queued call to the window), not read settings itself.
    void Add(const QString &source, const QString &text);
    // Every problem so far, oldest first.
    QList<TProblem> Problems() const;
    // Called after each Add; an empty function stops the calls.
    void SetOnChange(std::function<void()> onChange);

private:
    mutable std::mutex mutex_;
    QList<TProblem> problems_;
    std::function<void()> onChange_;
};

} // namespace vx
