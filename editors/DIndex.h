#pragma once

// The index editor: one key of a table, its columns in order with a prefix length each, and
// UNIQUE or FULLTEXT. What the user leaves alone stays as the server had it.

#include "app/base/ObjectDialog.h"
#include "editors/EditorDialog.h"
#include "model/Index.h"

#include <QHash>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vx {

class TColumnPicker;
class TOptionalIntEdit;

class TDIndex : public TEditorDialog, public TObjectDialog<TCIndex> {
    Q_OBJECT
public:
    explicit TDIndex(TPPreferences &preferences, QWidget *parent = nullptr);

    bool Execute() override;

    QGroupBox *GBasics, *GAttributes;
    QRadioButton *FPrimary, *FOther;
    QLineEdit *FName;
    TColumnPicker *Picker;
    QLabel *FLLength;
    TOptionalIntEdit *FLength;
    QCheckBox *FUnique, *FFulltext;

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override;
    void Store() override;

private:
    void TypeChanged();
    void ColumnChosen();
    void UpdateFulltext();
    TCField *Column(const QString &name) const;
    QString Key(const QString &name) const { return name.toLower(); }

    // The prefix chosen for each column of the table, by its name in lower case; 0 none.
    QHash<QString, int> lengths_;
    bool loadedFulltext_ = false;
};

} // namespace vx
