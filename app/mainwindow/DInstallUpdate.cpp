/*
 * Looks for a newer version, shows its release notes and, on OK, downloads and starts its setup
 * program. Showing the dialog queues CMPostShow, which fetches the version file into info_ and
 * enables OK only for a newer version; FBOkClick then works from info_. Both use Download, which
 * keeps the event loop running while a worker thread fetches, and running_ tells reject that
 * Cancel must end that download and not the dialog. The setup program is hashed while it is
 * written, and it starts only after its signature has matched.
 */
#include "app/mainwindow/DInstallUpdate.h"

#include "app/mainwindow/HTTPThread.h"
#include "app/base/MainAction.h"
#include "app/mainwindow/UpdateSignature.h"
#include "app/base/ProgramServices.h"
#include "resources/Release.h"
#include "settings/Preferences.h"
#include "settings/UpdateFolder.h"
#include "settings/forms/UIFunctions.h"

#include <QMainWindow>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

#include <openssl/evp.h>

#include <algorithm>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

using namespace Qt::StringLiterals;

TDInstallUpdate::TDInstallUpdate(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(u"DInstallUpdate"_s);
    auto *progress = new QGroupBox(this);
    progress->setObjectName(u"GProgress"_s);
    FVersionInfo = new QLabel(progress);
    FVersionInfo->setObjectName(u"FVersionInfo"_s);
    FUpdateInfo = new QLabel(progress);
    FUpdateInfo->setObjectName(u"FUpdateInfo"_s);
    FProgram = new QLabel(progress);
    FProgram->setObjectName(u"FProgram"_s);
    FProgressBar = new QProgressBar(progress);
    FProgressBar->setObjectName(u"FProgressBar"_s);
    auto *progressLayout = new QVBoxLayout(progress);
    for (QWidget *widget : std::initializer_list<QWidget *>{FVersionInfo, FUpdateInfo, FProgram, FProgressBar})
        progressLayout->addWidget(widget);

    GUpdateInfos = new QGroupBox(this);
    GUpdateInfos->setObjectName(u"GUpdateInfos"_s);
    FUpdateInfos = new QPlainTextEdit(GUpdateInfos);
    FUpdateInfos->setObjectName(u"FUpdateInfos"_s);
    FUpdateInfos->setReadOnly(true);
    (new QVBoxLayout(GUpdateInfos))->addWidget(FUpdateInfos);

    FBUpdateInfos = new QPushButton(this);
    FBUpdateInfos->setObjectName(u"FBUpdateInfos"_s);
    FBOk = new QPushButton(this);
    FBOk->setObjectName(u"FBOk"_s);
    FBCancel = new QPushButton(this);
    FBCancel->setObjectName(u"FBCancel"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FBUpdateInfos);
    buttons->addStretch();
    buttons->addWidget(FBOk);
    buttons->addWidget(FBCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(progress);
    layout->addLayout(buttons);
    layout->addWidget(GUpdateInfos, 1);
    // The dialog follows its layout's size, so it grows and shrinks as ShowUpdateInfos shows or
    // hides the notes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FUpdateInfos->setMinimumSize(420, 200);

    connect(FBOk, &QPushButton::clicked, this, [this] { FBOkClick(); });
    connect(FBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FBUpdateInfos, &QPushButton::clicked, this, [this] { ShowUpdateInfos(!GUpdateInfos->isVisible()); });
}

TDInstallUpdate::~TDInstallUpdate() = default;

void TDInstallUpdate::CMChangePreferences()
{
    TPPreferences &p = preferences_;
    setWindowTitle(p.LoadStr(666).remove(u'&'));
    findChild<QGroupBox *>(u"GProgress"_s)->setTitle(p.LoadStr(224).remove(u'&'));
    FBOk->setText(p.LoadStr(230));
    FBCancel->setText(p.LoadStr(30));
    // Called with the unchanged state just to load the button's text again.
    ShowUpdateInfos(GUpdateInfos->isVisible());
}

bool TDInstallUpdate::Execute()
{
    return exec() == QDialog::Accepted;
}

void TDInstallUpdate::showEvent(QShowEvent *event)
{
    TDialogForm_Ext::showEvent(event);
    // Spontaneous show events come from the window system, as on restoring a minimised window, and
    // must not start the check again.
    if (!event->spontaneous())
        FormShow();
}

void TDInstallUpdate::reject()
{
    // Cancel during a download ends the download; its waiting loop then ends the step.
    if (running_) {
        // The dialog stays open here: Download returns false, and the step that called it closes
        // the dialog through the base class's reject.
        running_->Abort();
        return;
    }
    TDialogForm_Ext::reject();
}

void TDInstallUpdate::ShowUpdateInfos(bool shown)
{
    GUpdateInfos->setVisible(shown);
    FBUpdateInfos->setText(preferences_.LoadStr(shown ? 685 : 684));
}

void TDInstallUpdate::SetProgress(qint64 maximum, qint64 position)
{
    // A negative maximum means the size is unknown; with 0 for both, QProgressBar shows a busy
    // indicator.
    if (maximum < 0)
        maximum = position = 0;
    // Large files in kibibytes, so the bar's int holds them.
    while (maximum > std::numeric_limits<int>::max()) {
        // Both shrink together to keep the ratio: 3 GiB at 1 GiB, 3221225472 and 1073741824,
        // become 3145728 and 1048576 in one pass.
        maximum /= 1024;
        position /= 1024;
    }
    FProgressBar->setMaximum(int(maximum));
    FProgressBar->setValue(int(std::min(position, maximum)));
}

void TDInstallUpdate::FormShow()
{
    TPPreferences &p = preferences_;
    ShowUpdateInfos(false);
    FVersionInfo->setText(p.LoadStr(663));
    FUpdateInfo->setText(p.LoadStr(664));
    FProgram->setText(p.LoadStr(665));
    for (QWidget *widget : std::initializer_list<QWidget *>{FVersionInfo, FUpdateInfo, FProgram, FBUpdateInfos, FBOk})
        widget->setEnabled(false);
    SetProgress(100, 0);
    pad_.clear();
    feed_.clear();
    FUpdateInfos->clear();
    checked_ = false;
    // Queued, so the show event returns before CMPostShow starts its waiting loops.
    QMetaObject::invokeMethod(this, [this] { CMPostShow(); }, Qt::QueuedConnection);
}

bool TDInstallUpdate::Download(THTTPThread &thread, bool showBytes)
{
    // Lets reject find the download. The object belongs to the caller's stack, so the pointer is
    // cleared before returning.
    running_ = &thread;
    thread.Start();
    // Each round waits briefly for the worker and then handles events, so the window repaints and
    // a click on Cancel is noticed.
    while (!thread.WaitFor(100)) {
        if (showBytes)
            SetProgress(thread.ContentLength(), thread.Received());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    thread.Wait();
    running_ = nullptr;
    return !thread.Aborted() && thread.Result() == 200;
}

void TDInstallUpdate::CMPostShow()
{
    TPPreferences &p = preferences_;
    const QString address = PADFileURL(p.ProgramFolder(), QString::fromUtf8(PadFileUrl));
    bool success = false;
    bool available = false;
    // Without an address success stays false, which ends in the error box below.
    if (!address.isEmpty()) {
        FVersionInfo->setText(p.LoadStr(663) + u" ..."_s);
        FVersionInfo->setEnabled(true);
        SetProgress(100, 10);
        THTTPThread pad(
            address, THTTPThread::DocumentCap,
            [this](const char *data, size_t size) {
                pad_.append(data, qsizetype(size));
                return true;
            },
            [this] { pad_.clear(); });
        success = Download(pad, false);
        SetProgress(100, 100);
        std::optional<TPadInfo> info;
        if (success) {
            // This also satisfies TCheckUpdateThread::Due for the rest of the day when the check
            // is daily.
            p.SetUpdateChecked(QDateTime::currentDateTime());
            info = ParsePADFile(pad_);
        }
        FVersionInfo->setText(info ? p.LoadStr(663) + u": "_s + info->VersionText() : p.LoadStr(663));
        // A file that arrived but did not parse counts as a failed check.
        success = success && info;
        if (info) {
            info_ = *info;
            available = TVersion{p.VerMajor, p.VerMinor, p.VerRelease, p.VerBuild} < info_.Version;
        }
        // The notes are fetched only for a newer version that names a feed; if that download
        // fails, the whole check fails and OK stays disabled.
        if (success && available && !info_.RSSURL.isEmpty()) {
            FUpdateInfo->setText(p.LoadStr(664) + u" ..."_s);
            FUpdateInfo->setEnabled(true);
            SetProgress(100, 5);
            THTTPThread feed(
                info_.RSSURL, THTTPThread::DocumentCap,
                [this](const char *data, size_t size) {
                    feed_.append(data, qsizetype(size));
                    return true;
                },
                [this] { feed_.clear(); });
            success = Download(feed, false);
            SetProgress(100, 100);
            if (success) {
                const TReleaseNotes notes = LoadReleaseNotes(
                    feed_, {p.VerMajor, p.VerMinor, p.VerRelease, p.VerBuild}, p.LoadStr(668));
                GUpdateInfos->setTitle(notes.Title);
                FUpdateInfos->setPlainText(notes.Text);
                FBUpdateInfos->setEnabled(true);
            }
            FUpdateInfo->setText(p.LoadStr(664));
        }
    }
    checked_ = success;
    FBOk->setEnabled(success && available);
    // Only here does the dialog stay open and wait for the user; the other outcomes show a box and
    // close it.
    if (FBOk->isEnabled()) {
        FBOk->setFocus();
        return;
    }
    if (!success)
        MsgBox(p.LoadStr(508), p.LoadStr(45), MB_OK | MB_ICONERROR);
    else
        MsgBox(p.LoadStr(507), p.LoadStr(43), MB_OK | MB_ICONINFORMATION);
    TDialogForm_Ext::reject();
}

void TDInstallUpdate::OpenDownloadPage()
{
    if (*DownloadPageUrl)
        QDesktopServices::openUrl(QUrl(QString::fromUtf8(DownloadPageUrl)));
}

QString TDInstallUpdate::FailureText(TUpdateFailure failure)
{
    QString text;
    switch (failure) {
    case ufAddress:
        text = u"The setup program was not downloaded: its address is not an https address, or the server "
               u"redirected it to one that is not."_s;
        break;
    case ufSize:
        text = u"The setup program was not started: the server sent more or fewer bytes than it announced, "
               u"or more than a setup program may have."_s;
        break;
    case ufSignature:
        text = u"The setup program was not started: its signature is missing or does not match it, so its "
               u"origin could not be checked."_s;
        break;
    case ufStart:
        text = u"The setup program could not be started."_s;
        break;
    default:
        text = u"The setup program could not be downloaded."_s;
        break;
    }
    if (*DownloadPageUrl)
        text += u"\n\nThe update can be downloaded from its page: "_s + QString::fromUtf8(DownloadPageUrl);
    return text;
}

void TDInstallUpdate::FBOkClick()
{
    TPPreferences &p = preferences_;
    // A packaged build is updated by the system's package manager.
    if (QCoreApplication::applicationDirPath().startsWith(u"/usr/"_s) || info_.DownloadURL.isEmpty()) {
        // Such as a program in /usr/bin; without a download address there is nothing to fetch
        // either. The program keeps running in both cases.
        OpenDownloadPage();
        TDialogForm_Ext::accept();
        return;
    }
    // The first failure is kept and each later step runs only while this is ufNone, so the end of
    // the method can clean up and report in one place.
    TUpdateFailure failure = ufNone;
    bool aborted = false;
    QString target;
    // Refused before anything is written: curl would refuse it too, but later.
    if (QUrl(info_.DownloadURL).scheme().compare(u"https"_s, Qt::CaseInsensitive) != 0)
        failure = ufAddress;
    // A stored name is never written: a new file in the private folder.
    const int fd = failure == ufNone ? CreateUpdateFile(info_.DownloadURL, target) : -1;
    // -1 is also what a refused address gives, so the failure already set must not be replaced.
    if (failure == ufNone && fd < 0)
        failure = ufDownload;
    if (fd >= 0) {
        p.SetSetupProgram(target);
        FProgram->setText(p.LoadStr(665) + u" ..."_s);
        FProgram->setEnabled(true);
        // Download handles events, so a second click on OK could otherwise start another run
        // inside this one.
        FBOk->setEnabled(false);

        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        bool written = true;
        THTTPThread program(
            info_.DownloadURL, THTTPThread::ProgramCap,
            [&](const char *data, size_t size) {
                // write may take fewer bytes than offered: of 16384 it may store 10000, and the
                // next round goes on with the remaining 6384.
                for (size_t done = 0; done < size;) {
                    const ssize_t n = ::write(fd, data + done, size - done);
                    if (n <= 0) {
                        written = false;
                        return false;
                    }
                    done += size_t(n);
                }
                // Hashed only after it is written in full, so the digest covers the same bytes as
                // the file.
                return EVP_DigestUpdate(hash.get(), data, size) == 1;
            },
            [&] {
                // Empties the file and restarts the hash together. The offset is set back too,
                // since ftruncate leaves it where it was and the next write would leave a gap. The
                // hash is initialised nowhere else, so this must run before the first data.
                written = ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 &&
                          EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) == 1;
            });
        const bool received = Download(program, true);
        aborted = program.Aborted();
        SetProgress(program.ContentLength(), program.Received());
        FProgram->setText(p.LoadStr(665));
        if (!received) {
            failure = program.Failure() == THTTPThread::fiAddress ? ufAddress
                      : program.Failure() == THTTPThread::fiSize  ? ufSize
                                                                    : ufDownload;
        } else if (!written || ::fsync(fd) != 0) {
            // fsync brings out write errors that the system had put off, so a file not fully
            // stored never gets to the signature check.
            failure = ufDownload;
        }

        // Its origin before anything else: the signature of its digest.
        if (failure == ufNone) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            EVP_DigestFinal_ex(hash.get(), digest, &length);
            QByteArray signature;
            // The signature has the program's address with .sig added; it is small, so it gets a
            // cap of its own.
            THTTPThread sig(
                info_.DownloadURL + u".sig"_s, 4096,
                [&signature](const char *data, size_t size) {
                    signature.append(data, qsizetype(size));
                    return true;
                },
                [&signature] { signature.clear(); });
            const bool signatureReceived = Download(sig, false);
            aborted = sig.Aborted();
            if (!signatureReceived && sig.Failure() == THTTPThread::fiAddress)
                failure = ufAddress;
            else if (!signatureReceived ||
                     !VerifyUpdateSignature(QByteArray(reinterpret_cast<const char *>(digest), int(length)), signature))
                failure = ufSignature;
        }
        // Made executable only once the signature has matched, and through the descriptor, so it
        // is the file just written. It is closed before the start because Linux does not run a
        // file that is still open for writing.
        if (failure == ufNone && ::fchmod(fd, 0700) != 0)
            failure = ufStart;
        ::close(fd);
        if (failure == ufNone && !QProcess::startDetached(target, {}))
            failure = ufStart;
    }
    if (failure != ufNone) {
        if (!target.isEmpty())
            QFile::remove(target);
        p.SetSetupProgram({});
        // Cancel is the user's own choice: nothing to say.
        if (!aborted)
            MsgBox(FailureText(failure), p.LoadStr(45), MB_OK | MB_ICONERROR);
        if (failure != ufStart)
            OpenDownloadPage();
        TDialogForm_Ext::reject();
        return;
    }
    // Closes the dialog while the setup program, started detached, runs on by itself; the exit
    // action is queued behind this.
    TDialogForm_Ext::accept();
    // Once the dialog's loop has ended.
    if (TProgramServices *main = ProgramServices())
        QMetaObject::invokeMethod(main->Frame(), [main] { main->Action(u"aFExit"_s)->trigger(); }, Qt::QueuedConnection);
}

} // namespace vx
