#pragma once

// The field editor: one column of a table, its place, type, default, attributes, character
// set and comment. What the user leaves alone stays as the server had it, by groups: name,
// place, type (with length, decimals, members and format), default, attributes, character set,
// comment.

#include "app/base/ObjectDialog.h"
#include "editors/EditorDialog.h"
#include "editors/FieldDialogRules.h"
#include "model/Field.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace vx {

class TCharsetCollationPair;
class TDropDownComboBox;
class TOptionalIntEdit;

class TDField : public TEditorDialog, public TObjectDialog<TCField> {
    Q_OBJECT
public:
    explicit TDField(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDField() override;

    bool Execute() override;

    QGroupBox *GBasics, *GAttributes;
    QFormLayout *Form;
    QLabel *FLPosition, *FLName, *FLFieldType, *FLFormatSize, *FLFormat, *FLDefault, *FLCharset, *FLCollation,
        *FLComment, *FFormatDate;
    QComboBox *FPosition, *FFieldType;
    QLineEdit *FName;
    TOptionalIntEdit *FFormatSize, *FFormatDecimals;
    QComboBox *FFormatTimestamp, *FFormatYear;
    QLineEdit *FFormatUnion;
    QRadioButton *FRDefaultNull, *FRDefault, *FRDefaultInsertTime, *FRDefaultUpdateTime;
    QLineEdit *FDefault;
    QComboBox *FDefaultEnum;
    QListWidget *FDefaultSet;
    QComboBox *FDefaultCharset;
    TDropDownComboBox *FCollation;
    QLineEdit *FComment;
    QCheckBox *FFlagNullAllowed, *FFlagAutoIncrement, *FFlagUnsigned, *FFlagZerofill, *FFlagBinary, *FFlagNational,
        *FFlagAscii, *FFlagUnicode;

    // The type chosen in the type list.
    TCMySQLFieldType SelectedType() const;

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override;
    bool Validate() override;
    void Store() override;

private:
    TCConnection *DialogConnection() const;
    TFieldServer Server() const;
    void FillTypes();
    void FillPositions();
    void TypeChosen();
    void ApplyType();
    void ProposeDefault();
    void FillMembers();
    void NullAllowedClicked();
    void AutoIncrementClicked();
    void SizeEdited();
    void DefaultLeft();
    bool TypeTouched() const;
    bool DefaultTouched() const;
    bool FlagsTouched() const;
    QString ComposeDefault() const;
    QString Quote(const QString &text) const;
    QChar DecimalSeparator() const;
    QChar ThousandSeparator() const;

    std::unique_ptr<TCharsetCollationPair> charsets_;
    TCMySQLFieldType shownType_ = mfInt;
    QString loadedDefault_;
    TDefaultView loadedView_;
    QString loadedName_;
    int loadedPosition_ = 0;
};

} // namespace vx
