#pragma once

// The one dialog that writes files. So far it saves a text as an SQL file, in the encoding
// chosen in the save dialog.

#include "app/ExportDialog.h"
#include "settings/forms/Forms_Ext.h"

#include <functional>

namespace vx {

class TPPreferences;
class TSaveDialog_Ext;

class TDExport : public TDialogForm_Ext, public TExportDialog {
    Q_OBJECT
public:
    explicit TDExport(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDExport() override;

    // Runs the prepared save dialog in its place and answers whether it was confirmed (tests;
    // unset: the dialog is shown).
    std::function<bool(TSaveDialog_Ext &dialog)> OnSaveDialog;

    // ECodePageError for a character the code page cannot hold (nothing is written then);
    // EVxError for an export this dialog cannot do yet.
    bool Execute() override;
    bool ExecuteFile(const QString &fileName) override;

protected:
    void CMChangePreferences() override;

private:
    bool RunExport();
    void CheckAvailable() const;

    TPPreferences &preferences_;
};

} // namespace vx
