#pragma once

// The database editor: creates a database, or shows and changes an existing one's character
// set and collation. It edits the working copy only; the window hands it to the model.

#include "app/base/ObjectDialog.h"
#include "editors/EditorDialog.h"

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace vx {

class TCharsetCollationPair;
class TDropDownComboBox;
class TSourcePage;

class TDDatabase : public TEditorDialog, public TObjectDialog<TCDatabase> {
    Q_OBJECT
public:
    explicit TDDatabase(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDDatabase() override;

    bool Execute() override;

    static constexpr int DesignWidth = 380;
    static constexpr int DesignHeight = 300;

    QTabWidget *PageControl;
    QWidget *TSBasics;
    QGroupBox *GBasics;
    QLabel *FLName, *FLDefaultCharset, *FLCollation;
    QLineEdit *FName;
    QComboBox *FDefaultCharset;
    TDropDownComboBox *FCollation;
    QWidget *TSInformations;
    QGroupBox *GDates, *GSize;
    QLabel *FLCreated, *FCreated, *FLUpdated, *FUpdated, *FLSize, *FSize;
    TSourcePage *TSSource;

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override;
    void AfterCheck() override;
    void Store() override;
    void Finish(bool accepted) override;

private:
    void ShowInformations();
    void LowerCaseInput(const QString &text);

    std::unique_ptr<TCharsetCollationPair> charsets_;
};

} // namespace vx
