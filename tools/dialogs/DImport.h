#pragma once

// The dialog that reads files. So far it reads an SQL file in the encoding chosen in the open
// dialog.

#include "app/ImportDialog.h"
#include "settings/forms/Forms_Ext.h"

#include <functional>

namespace vx {

class TPPreferences;
class TOpenDialog_Ext;

class TDImport : public TDialogForm_Ext, public TImportDialog {
    Q_OBJECT
public:
    explicit TDImport(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDImport() override;

    // Runs the prepared open dialog in its place and answers whether it was confirmed (tests;
    // unset: the dialog is shown).
    std::function<bool(TOpenDialog_Ext &dialog)> OnOpenDialog;

    // EVxError for an import this dialog cannot do yet.
    bool Execute() override;
    bool ExecuteFile(const QString &fileName) override;

protected:
    void CMChangePreferences() override;

private:
    bool ReadFile();
    void CheckAvailable() const;

    TPPreferences &preferences_;
};

} // namespace vx
