/*
 * Downloads the version file in the background and tells of a newer version. The worker fills
 * pad_; when it ends, a call posted to the GUI thread runs Done, which waits for the worker before
 * it reads pad_, so the buffer needs no lock.
 */
#include "app/mainwindow/CheckUpdateThread.h"

#include "access/GuiCalls.h"
#include "app/mainwindow/HTTPThread.h"
#include "app/mainwindow/UpdateInfo.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <QPointer>

namespace vx {

TCheckUpdateThread::TCheckUpdateThread(TPPreferences &preferences, const QString &url, QObject *parent)
    : QObject(parent), preferences_(preferences)
{
    thread_ = std::make_unique<THTTPThread>(
        url, THTTPThread::DocumentCap,
        [this](const char *data, size_t size) {
            pad_.append(data, qsizetype(size));
            return true;
        },
        [this] { pad_.clear(); });
    // The worker hands the end to the GUI thread; a check destroyed first gets nothing. The
    // liveness token is made, tested and dropped on the GUI thread only.
    thread_->OnFinished = [this, alive = std::weak_ptr<int>(alive_)] {
        TGuiCalls::Post([this, alive] {
            if (!alive.expired())
                Done();
        });
    };
}

TCheckUpdateThread::~TCheckUpdateThread()
{
    // The worker is ended first, while pad_ and the other members its callbacks use still exist.
    thread_.reset();
}

void TCheckUpdateThread::Start()
{
    thread_->Start();
}

void TCheckUpdateThread::Abort()
{
    thread_->Abort();
}

bool TCheckUpdateThread::Due(const TPPreferences &preferences)
{
    if (preferences.UpdateCheck == 1)
        return true;
    // Compares calendar days, not hours: after a check at 23:50 the next is due at 00:10.
    return preferences.UpdateCheck == 2 && QDate::currentDate() > preferences.UpdateChecked().date();
}

void TCheckUpdateThread::Done()
{
    thread_->Wait();
    finished_ = true;
    // Leaving here or at the parse below keeps the old check time, so a daily check stays due.
    if (thread_->Aborted() || thread_->Result() != 200)
        return;
    const std::optional<TPadInfo> info = ParsePADFile(pad_);
    if (!info)
        return;
    TPPreferences &p = preferences_;
    p.SetUpdateChecked(QDateTime::currentDateTime());
    if (TVersion{p.VerMajor, p.VerMinor, p.VerRelease, p.VerBuild} < info->Version)
        MsgBox(p.LoadStr(506, p.LoadStr(169) + u' ' + info->VersionText()), p.LoadStr(43), MB_OK | MB_ICONINFORMATION);
}

} // namespace vx
