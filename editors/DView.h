#pragma once

// The view editor: creates a view or changes one (name, algorithm, SQL security, check option,
// query). It edits the working copy only; the window hands it to the model.

#include "app/base/ObjectDialog.h"
#include "editors/EditorDialog.h"
#include "model/View.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace vx {

class TSQLMemo;
class TSourcePage;

class TDView : public TEditorDialog, public TObjectDialog<TCView> {
    Q_OBJECT
public:
    explicit TDView(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDView() override;

    bool Execute() override;
    void done(int result) override;

    static constexpr int DesignWidth = 480;
    static constexpr int DesignHeight = 420;

    QTabWidget *PageControl;
    QWidget *TSBasics;
    QGroupBox *GBasics;
    QLabel *FLName, *FLAlgorithm, *FLSecurity, *FLCheckOption, *FLStatement;
    QLineEdit *FName;
    QComboBox *FAlgorithm;
    QRadioButton *FSecurityDefiner, *FSecurityInvoker;
    QCheckBox *FCheckOption, *FCheckOptionCascade, *FCheckOptionLocal;
    TSQLMemo *FStatement;
    QWidget *TSInformations;
    QGroupBox *GDefiner, *GRecordCount;
    QLabel *FLDefiner, *FDefiner, *FLRecordCount, *FRecordCount;
    TSourcePage *TSSource;

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override;
    void AfterCheck() override;
    void Store() override;
    void Finish(bool accepted) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CheckOptionClicked(QCheckBox *box);
    void ShowInformations();
    void LowerCaseInput(const QString &text);

    qint64 recordCount_ = -1;
    bool counted_ = false;
    bool counting_ = false;
    // The query as typed when OK stored it: a refused view shows it again as it was.
    QString typed_, storedStatement_;
};

} // namespace vx
