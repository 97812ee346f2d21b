#include "app/ClearTextTunnelQuestion.h"

#include "access/tunnel/TunnelProvider.h"
#include "app/WMain.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace vx {

namespace {

bool Ask(const QString &question)
{
    TWMain *main = MainWindow();
    const QString caption = main ? main->Preferences().LoadStr(47) : QStringLiteral("Warning");
    return MsgBox(question, caption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

// A worker's question and its answer pass through this desk under its own lock, never through
// the queued call: Qt's event queue orders the call in ways a thread checker cannot see.
struct Question {
    QString Text;
    std::optional<bool> Answer;
};

struct QuestionDesk {
    std::mutex Lock;
    std::condition_variable Answered;
    std::deque<std::shared_ptr<Question>> Pending;
};

QuestionDesk &Desk()
{
    static QuestionDesk desk;
    return desk;
}

// Runs on the GUI thread; it holds nothing of the worker's but what it takes from the desk.
void AnswerPending()
{
    QuestionDesk &desk = Desk();
    std::shared_ptr<Question> question;
    {
        const std::lock_guard lock(desk.Lock);
        if (desk.Pending.empty())
            return;
        question = std::move(desk.Pending.front());
        desk.Pending.pop_front();
    }
    const bool answer = Ask(question->Text);
    const std::lock_guard lock(desk.Lock);
    question->Answer = answer;
    desk.Answered.notify_all();
}

bool AskFromWorker(QCoreApplication *application, const QString &text)
{
    QuestionDesk &desk = Desk();
    auto question = std::make_shared<Question>(Question{text, std::nullopt});
    std::unique_lock lock(desk.Lock);
    desk.Pending.push_back(question);
    // Posted under the lock, so the call's first lock orders everything made here before it.
    QMetaObject::invokeMethod(application, &AnswerPending, Qt::QueuedConnection);
    desk.Answered.wait(lock, [&question] { return question->Answer.has_value(); });
    return *question->Answer;
}

} // namespace

void InstallClearTextTunnelQuestion()
{
    SetClearTextTunnelHook([](const QString &question) {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return false;
        if (QThread::currentThread() == application->thread())
            return Ask(question);
        return AskFromWorker(application, question);
    });
}

void RemoveClearTextTunnelQuestion()
{
    SetClearTextTunnelHook({});
}

} // namespace vx
