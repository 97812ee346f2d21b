#pragma once

// An account: its name and password, the hosts it may log in from with their passwords and
// limits, and its rights; for an existing one also its processes and its GRANT statements. It
// edits the working copy only; the window hands it to the model.

#include "app/base/ObjectDialog.h"
#include "editors/EditorDialog.h"

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;

namespace vx {

class TCUser;
class TDUserHost;
class TDUserRight;
class TSourcePage;

class TDUser : public TEditorDialog, public TObjectDialog<TCUser> {
    Q_OBJECT
public:
    explicit TDUser(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDUser() override;

    bool Execute() override;

    static constexpr int DesignWidth = 420;
    static constexpr int DesignHeight = 360;
    // The longest password the field takes.
    static constexpr int PasswordLimit = 1024;

    QTabWidget *PageControl;
    QWidget *TSBasics, *TSInformations, *TSHosts, *TSRights, *TSProcesses;
    QGroupBox *GBasics, *GInformations;
    QLabel *FLUser, *FLPassword, *FLName, *FLComment, *FLEMail, *FLContactInfo;
    QLineEdit *FName, *FPassword, *FFullName, *FComment, *FEMail;
    QPlainTextEdit *FContactInfo;
    QTreeWidget *FHosts, *FRights, *FProcesses;
    QPushButton *FBHostsNew, *FBHostsEdit, *FBHostsDelete;
    QPushButton *FBRightsNew, *FBRightsEdit, *FBRightsDelete;
    TSourcePage *TSSource;

    // The sub-dialogs, made on first use.
    TDUserHost *UserHostDialog();
    TDUserRight *UserRightDialog();

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override;
    void AfterCheck() override;
    void Store() override;
    void Finish(bool accepted) override;

private:
    void ListHosts(const QString &select = {});
    void ListRights(const QString &select = {});
    void ListProcesses();
    void UpdateButtons();
    void HostsNew();
    void HostsEdit();
    void HostsDelete();
    void RightsNew();
    void RightsEdit();
    void RightsDelete();

    TDUserHost *hostDialog_ = nullptr;
    TDUserRight *rightDialog_ = nullptr;
};

} // namespace vx
