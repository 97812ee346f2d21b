/*
 * Supplies the hook that asks the user before a password goes over a clear-text tunnel. On the GUI
 * thread the box opens directly; a worker posts the question there and sleeps until the answer is
 * set. Without an application, or when posting fails, the answer is No.
 */
#include "app/mainwindow/ClearTextTunnelQuestion.h"

#include "access/tunnel/TunnelProvider.h"
#include "access/GuiCalls.h"
#include "app/mainwindow/WMain.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace vx {

namespace {

bool Ask(const QString &question)
{
    TWMain *main = MainWindow();
    const QString caption = main ? main->Preferences().LoadStr(47) : QStringLiteral("Warning");
    // No is the default button, and anything but IDYES counts as a refusal.
    return MsgBox(question, caption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

// A worker's question waits for its answer under a lock of ours, which the GUI thread takes
// before it touches either.
struct Question {
    std::mutex Lock;
    std::condition_variable Answered;
    std::optional<bool> Answer;
};

bool AskFromWorker(const QString &text)
{
    // Shared, because the worker may return while the posted call still holds the lock.
    auto question = std::make_shared<Question>();
    const bool posted = TGuiCalls::Post([question, text] {
        const bool answer = Ask(text);
        const std::lock_guard lock(question->Lock);
        question->Answer = answer;
        question->Answered.notify_all();
    });
    if (!posted)
        return false;
    std::unique_lock lock(question->Lock);
    // The predicate also catches an answer given before this wait began.
    question->Answered.wait(lock, [&question] { return question->Answer.has_value(); });
    return *question->Answer;
}

} // namespace

void InstallClearTextTunnelQuestion()
{
    SetClearTextTunnelHook([](const QString &question) {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return false;
        // Posting and waiting here would block the very thread that has to show the box.
        if (QThread::currentThread() == application->thread())
            return Ask(question);
        return AskFromWorker(question);
    });
}

void RemoveClearTextTunnelQuestion()
{
    SetClearTextTunnelHook({});
}

} // namespace vx
