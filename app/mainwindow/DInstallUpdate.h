#pragma once

// The update dialog: fetches the version file and the release notes, and on Finish downloads
// the setup program into the private update folder, checks its signature and starts it.

#include "app/mainwindow/UpdateInfo.h"
#include "settings/forms/Forms_Ext.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vx {

class THTTPThread;
class TPPreferences;

class TDInstallUpdate : public TDialogForm_Ext {
    Q_OBJECT
public:
    explicit TDInstallUpdate(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDInstallUpdate() override;

    bool Execute();
    // Cancel: while a download runs it only ends the download.
    void reject() override;

    QLabel *FVersionInfo = nullptr, *FUpdateInfo = nullptr, *FProgram = nullptr;
    QProgressBar *FProgressBar = nullptr;
    QGroupBox *GUpdateInfos = nullptr;
    QPlainTextEdit *FUpdateInfos = nullptr;
    QPushButton *FBUpdateInfos = nullptr, *FBOk = nullptr, *FBCancel = nullptr;

protected:
    void CMChangePreferences() override;
    void showEvent(QShowEvent *event) override;

private:
    // What stopped an update, each said in a message of its own.
    enum TUpdateFailure { ufNone, ufAddress, ufDownload, ufSize, ufSignature, ufStart };
    static QString FailureText(TUpdateFailure failure);

    void FormShow();
    void CMPostShow();
    void FBOkClick();
    // Runs the download to its end, the GUI answering meanwhile; true on status 200.
    bool Download(THTTPThread &thread, bool showBytes);
    void SetProgress(qint64 maximum, qint64 position);
    void ShowUpdateInfos(bool shown);
    void OpenDownloadPage();

    TPPreferences &preferences_;
    THTTPThread *running_ = nullptr;
    QByteArray pad_, feed_;
    TPadInfo info_;
    bool checked_ = false;
};

} // namespace vx
