#pragma once

// Asks the values to go to: one row per caption (the key columns of a table, or a line).

#include "app/base/ObjectDialogGoto.h"
#include "settings/forms/Forms_Ext.h"

#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class TPPreferences;

class TDGoto : public TDialogForm_Ext, public TGotoDialog {
    Q_OBJECT
public:
    explicit TDGoto(TPPreferences &preferences, QWidget *parent = nullptr);

    bool Execute() override;
    void done(int result) override;

    // The captions the rows were last built for.
    QString ShownCaptions;
    // The form's height as designed (room for two rows).
    const int DesignHeight;

    // The generated rows' edits, in order.
    const QList<QLineEdit *> &Edits() const { return edits_; }

    // Hidden templates: their places give the first row and the row pitch.
    QLabel *FLPrimary;
    QLineEdit *FPrimary;
    QLabel *FLSecondary;
    QLineEdit *FSecondary;
    QPushButton *FBOk;
    QPushButton *FBCancel;

protected:
    void CMChangePreferences() override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildRows();
    void CheckOk();

    TPPreferences &preferences_;
    QList<QLabel *> labels_;
    QList<QLineEdit *> edits_;
};

} // namespace vx
