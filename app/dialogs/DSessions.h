#pragma once

// The session list: chooses the session to open (open mode) or manages the stored sessions.

#include "settings/forms/Forms_Ext.h"

class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class QTreeView;

namespace vx {

class TPPreferences;
class TSSession;
class TSSessions;
class TSessionListModel;

class TDSessions : public TDialogForm_Ext {
    Q_OBJECT
public:
    // The size the form is laid out for; smaller stored sizes are not applied.
    static constexpr int DesignWidth = 420;
    static constexpr int DesignHeight = 320;

    TDSessions(TPPreferences &preferences, TSSessions &sessions, QWidget *parent = nullptr);

    // True: the chooser; false: the manager.
    bool OpenMode = true;
    // After OK: the chosen session (nullptr when none was selected).
    TSSession *Session = nullptr;

    bool Execute();

    TSessionListModel *Model() const { return model_; }
    TSSession *Selected() const;
    void Select(const TSSession *session);

    QGroupBox *GSessions = nullptr;
    QTreeView *FSessions = nullptr;
    QPushButton *FBNew = nullptr;
    QPushButton *FBEdit = nullptr;
    QPushButton *FBDelete = nullptr;
    QPushButton *FBOk = nullptr;
    QPushButton *FBCancel = nullptr;
    QMenu *MSessions = nullptr;
    QAction *aOpen = nullptr;
    QAction *aNew = nullptr;
    QAction *aEdit = nullptr;
    QAction *aDelete = nullptr;

protected:
    void CMChangePreferences() override;
    void CMSysFontChanged() override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    void FillList(const TSSession *select);
    void ColumnWidths();
    void SelectionChanged();
    void PopupMenu(const QPoint &position);
    void DoubleClicked();
    void OpenSelected();
    void NewSession();
    void EditSession();
    void DeleteSession();
    void ListChanged();

    TPPreferences &preferences_;
    TSSessions &sessions_;
    TSessionListModel *model_;
};

TDSessions *DSessions();

} // namespace vx
