/*
 * Edits one column, with the chosen type deciding which controls are shown. Load fills everything
 * from NewObject and remembers the name, default and position it found. ApplyType fits visibility
 * and enabling to the type, while TypeChosen, NullAllowedClicked, AutoIncrementClicked and
 * SizeEdited keep size, flags and default consistent as the user works. Store writes values back
 * in groups, choosing them for an existing column by what the user touched, so that the rest stays
 * as loaded. ComposeDefault turns the default controls into SQL text, giving back the loaded text
 * where the default still reads the same.
 */
#include "editors/DField.h"

#include "access/SQLUtils.h"
#include "editors/CharsetCollationPair.h"
#include "editors/DropDownComboBox.h"
#include "editors/NewName.h"
#include "editors/OptionalIntEdit.h"
#include "model/BaseTable.h"
#include "model/BaseTableField.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/FieldTypes.h"
#include "model/Fields.h"
#include "model/IndexColumn.h"
#include "model/IndexColumns.h"
#include "model/Indices.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/UIFunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

constexpr int NameLimit = 64;
// A column comment on servers from 5.5.3 on.
constexpr int CommentLimit = 1024;
// Marks the "<NULL>" entry of the ENUM default list.
constexpr int NullEntry = 1;

QString Label(TPPreferences &preferences, int number) { return preferences.LoadStr(number) + u':'; }

bool SameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

TDField::TDField(TPPreferences &preferences, QWidget *parent) : TEditorDialog(preferences, parent, nullptr)
{
    setObjectName(u"DField"_s);
    GBasics = new QGroupBox(this);
    Form = new QFormLayout(GBasics);
    const auto row = [&](QLabel *&label, QWidget *field, const QString &name) {
        field->setObjectName(name);
        label = new QLabel(GBasics);
        label->setBuddy(field);
        Form->addRow(label, field);
    };
    FPosition = new QComboBox(GBasics);
    row(FLPosition, FPosition, u"FPosition"_s);
    FName = new QLineEdit(GBasics);
    row(FLName, FName, u"FName"_s);
    FFieldType = new QComboBox(GBasics);
    row(FLFieldType, FFieldType, u"FFieldType"_s);

    // Size and decimals share one form row. ApplyType reaches that row through
    // FFormatSize->parentWidget(), so the box must hold both edits.
    auto *sizeBox = new QWidget(GBasics);
    sizeBox->setObjectName(u"FSizeBox"_s);
    auto *sizes = new QHBoxLayout(sizeBox);
    sizes->setContentsMargins(0, 0, 0, 0);
    FFormatSize = new TOptionalIntEdit(sizeBox);
    FFormatSize->setObjectName(u"FFormatSize"_s);
    FFormatDecimals = new TOptionalIntEdit(sizeBox);
    FFormatDecimals->setObjectName(u"FFormatDecimals"_s);
    sizes->addWidget(FFormatSize);
    sizes->addWidget(FFormatDecimals);
    sizes->addStretch();
    FLFormatSize = new QLabel(GBasics);
    FLFormatSize->setBuddy(FFormatSize);
    Form->addRow(FLFormatSize, sizeBox);

    auto *formatBox = new QWidget(GBasics);
    formatBox->setObjectName(u"FFormatBox"_s);
    auto *formats = new QHBoxLayout(formatBox);
    formats->setContentsMargins(0, 0, 0, 0);
    FFormatTimestamp = new QComboBox(formatBox);
    FFormatTimestamp->setObjectName(u"FFormatTimestamp"_s);
    // The length of each text is the column's size: 14, 12, 8 and 6. Load picks the entry whose
    // length equals the size and Store saves the length, so these texts must not be translated or
    // reworded.
    FFormatTimestamp->addItems({u"YYYYMMDDHHMMSS"_s, u"YYMMDDHHMMSS"_s, u"YYYYMMDD"_s, u"YYMMDD"_s});
    FFormatYear = new QComboBox(formatBox);
    FFormatYear->setObjectName(u"FFormatYear"_s);
    FFormatYear->addItems({u"YYYY"_s, u"YY"_s});
    FFormatDate = new QLabel(u"HH:MM:SS"_s, formatBox);
    FFormatDate->setObjectName(u"FFormatDate"_s);
    FFormatUnion = new QLineEdit(formatBox);
    FFormatUnion->setObjectName(u"FFormatUnion"_s);
    for (QWidget *format : std::initializer_list<QWidget *>{FFormatTimestamp, FFormatYear, FFormatDate, FFormatUnion})
        formats->addWidget(format);
    FLFormat = new QLabel(GBasics);
    FLFormat->setBuddy(FFormatUnion);
    Form->addRow(FLFormat, formatBox);

    auto *defaultBox = new QWidget(GBasics);
    defaultBox->setObjectName(u"FDefaultBox"_s);
    auto *defaults = new QGridLayout(defaultBox);
    defaults->setContentsMargins(0, 0, 0, 0);
    // The four radio buttons have the same parent, so Qt lets only one of them be checked.
    FRDefaultNull = new QRadioButton(defaultBox);
    FRDefaultNull->setObjectName(u"FRDefaultNull"_s);
    FRDefault = new QRadioButton(defaultBox);
    FRDefault->setObjectName(u"FRDefault"_s);
    FDefault = new QLineEdit(defaultBox);
    FDefault->setObjectName(u"FDefault"_s);
    FRDefaultInsertTime = new QRadioButton(defaultBox);
    FRDefaultInsertTime->setObjectName(u"FRDefaultInsertTime"_s);
    FRDefaultUpdateTime = new QRadioButton(defaultBox);
    FRDefaultUpdateTime->setObjectName(u"FRDefaultUpdateTime"_s);
    FDefaultEnum = new QComboBox(defaultBox);
    FDefaultEnum->setObjectName(u"FDefaultEnum"_s);
    FDefaultSet = new QListWidget(defaultBox);
    FDefaultSet->setObjectName(u"FDefaultSet"_s);
    FDefaultSet->setSelectionMode(QAbstractItemView::MultiSelection);
    FDefaultSet->setMaximumHeight(80);
    defaults->addWidget(FRDefaultNull, 0, 0, 1, 2);
    defaults->addWidget(FRDefault, 1, 0);
    defaults->addWidget(FDefault, 1, 1);
    defaults->addWidget(FRDefaultInsertTime, 2, 0, 1, 2);
    defaults->addWidget(FRDefaultUpdateTime, 3, 0, 1, 2);
    defaults->addWidget(FDefaultEnum, 4, 0, 1, 2);
    defaults->addWidget(FDefaultSet, 5, 0, 1, 2);
    FLDefault = new QLabel(GBasics);
    FLDefault->setBuddy(FDefault);
    Form->addRow(FLDefault, defaultBox);

    FDefaultCharset = new QComboBox(GBasics);
    row(FLCharset, FDefaultCharset, u"FDefaultCharset"_s);
    FCollation = new TDropDownComboBox(GBasics);
    row(FLCollation, FCollation, u"FCollation"_s);
    FComment = new QLineEdit(GBasics);
    row(FLComment, FComment, u"FComment"_s);

    GAttributes = new QGroupBox(this);
    auto *flags = new QGridLayout(GAttributes);
    const auto flag = [&](QCheckBox *&box, const QString &name, int r, int c) {
        box = new QCheckBox(GAttributes);
        box->setObjectName(name);
        flags->addWidget(box, r, c);
    };
    flag(FFlagBinary, u"FFlagBinary"_s, 0, 0);
    flag(FFlagUnsigned, u"FFlagUnsigned"_s, 0, 1);
    flag(FFlagNational, u"FFlagNational"_s, 1, 0);
    flag(FFlagZerofill, u"FFlagZerofill"_s, 1, 1);
    flag(FFlagNullAllowed, u"FFlagNullAllowed"_s, 2, 0);
    flag(FFlagAutoIncrement, u"FFlagAutoIncrement"_s, 2, 1);
    flag(FFlagAscii, u"FFlagAscii"_s, 3, 0);
    flag(FFlagUnicode, u"FFlagUnicode"_s, 3, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GBasics);
    layout->addWidget(GAttributes);
    AddButtons(layout);

    charsets_ = std::make_unique<TCharsetCollationPair>(FDefaultCharset, FCollation);
    for (QWidget *control : std::initializer_list<QWidget *>{
             FPosition, FName, FFieldType, FFormatSize, FFormatDecimals, FFormatTimestamp, FFormatYear, FFormatUnion,
             FRDefaultNull, FRDefault, FDefault, FRDefaultInsertTime, FRDefaultUpdateTime, FDefaultEnum,
             FDefaultCharset, FCollation, FComment, FFlagNullAllowed, FFlagAutoIncrement, FFlagUnsigned, FFlagZerofill,
             FFlagBinary, FFlagNational, FFlagAscii, FFlagUnicode})
        Watch(control);
    connect(FDefaultSet, &QListWidget::itemSelectionChanged, this, [this] {
        if (!Loading())
            Touch(FDefaultSet);
    });
    // activated fires for the user's choice only, so filling the list in Load does not convert the
    // size or propose a default.
    connect(FFieldType, &QComboBox::activated, this, [this] { TypeChosen(); });
    connect(FFormatSize, &QLineEdit::textEdited, this, [this] { SizeEdited(); });
    connect(FFormatDecimals, &QLineEdit::textEdited, this, [this] {
        // A scale needs room for itself and one digit.
        const std::optional<qint64> decimals = FFormatDecimals->Value();
        // With 5 decimals and a size of 3 the size becomes 6; 2 decimals leave a size of 10 alone.
        // A blank size counts as 0.
        if (decimals && FFormatSize->Value().value_or(0) < *decimals + 1)
            FFormatSize->SetValue(*decimals + 1);
        SizeEdited();
    });
    connect(FFormatUnion, &QLineEdit::textEdited, this, [this] { FillMembers(); });
    // Typing a default selects the radio button beside it, and emptying the edit goes back to NULL
    // where that can be chosen.
    connect(FDefault, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!text.isEmpty())
            FRDefault->setChecked(true);
        else if (FRDefaultNull->isEnabled() && FRDefaultNull->isVisible())
            FRDefaultNull->setChecked(true);
    });
    connect(FRDefault, &QRadioButton::clicked, this, [this] { FDefault->setFocus(); });
    connect(FFlagNullAllowed, &QCheckBox::clicked, this, [this] { NullAllowedClicked(); });
    connect(FFlagAutoIncrement, &QCheckBox::clicked, this, [this] { AutoIncrementClicked(); });
    // Zero filling implies unsigned: turning unsigned off drops zero filling, and turning zero
    // filling on sets unsigned. clicked does not fire for setChecked, so the two handlers do not
    // call each other.
    connect(FFlagUnsigned, &QCheckBox::clicked, this, [this](bool on) {
        if (!on)
            FFlagZerofill->setChecked(false);
    });
    connect(FFlagZerofill, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            FDefault->setText(ZeroPadded(FDefault->text(), int(FFormatSize->Value().value_or(0))));
            FFlagUnsigned->setChecked(true);
        } else {
            QString text = FDefault->text();
            // Strips leading zeros but keeps the last character: 00042 becomes 42 and 000 becomes
            // 0.
            while (text.size() > 1 && text.startsWith(u'0'))
                text.remove(0, 1);
            FDefault->setText(text);
        }
    });
    // Binary, ASCII and Unicode exclude each other.
    for (QCheckBox *box : {FFlagBinary, FFlagAscii, FFlagUnicode})
        connect(box, &QCheckBox::clicked, this, [this, box](bool on) {
            if (on)
                for (QCheckBox *other : {FFlagBinary, FFlagAscii, FFlagUnicode})
                    if (other != box)
                        other->setChecked(false);
        });
    OnLeave(FDefault, [this] { DefaultLeft(); });
    OnLeave(FDefaultCharset, [this] { charsets_->LeaveCharset(); });
    SetDesignSize(420, 560);
    CMChangePreferences();
}

TDField::~TDField() = default;

void TDField::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    setWindowIcon(SmallImages().Icon(27));
    GBasics->setTitle(p.LoadStr(85));
    FLPosition->setText(Label(p, 79));
    FLName->setText(Label(p, 35));
    FLFieldType->setText(Label(p, 91));
    // The caption depends on the type on show; ApplyType sets it again when the type changes.
    FLFormatSize->setText(Label(p, FieldClass(shownType_) == TFieldClass::Float ? 78 : 104));
    FLFormat->setText(Label(p, 93));
    FLDefault->setText(Label(p, 92));
    FLCharset->setText(Label(p, 682));
    FLCollation->setText(Label(p, 702));
    FLComment->setText(Label(p, 111));
    FRDefaultNull->setText(u'<' + p.LoadStr(71) + u'>');
    FRDefault->setText(QString());
    FRDefaultInsertTime->setText(u"<INSERT-TimeStamp>"_s);
    FRDefaultUpdateTime->setText(u"<UPDATE-TimeStamp>"_s);
    GAttributes->setTitle(p.LoadStr(86));
    FFlagBinary->setText(p.LoadStr(80));
    FFlagUnsigned->setText(p.LoadStr(81));
    FFlagNational->setText(p.LoadStr(94));
    FFlagZerofill->setText(p.LoadStr(82));
    FFlagNullAllowed->setText(p.LoadStr(83));
    FFlagAutoIncrement->setText(p.LoadStr(84));
    FFlagAscii->setText(p.LoadStr(669));
    FFlagUnicode->setText(p.LoadStr(683));
}

bool TDField::Execute() { return RunModal(); }

// The table's own database goes first; Database serves when there is no table or the table has
// none. The result may be null, which callers have to expect.
TCConnection *TDField::DialogConnection() const
{
    if (Table && Table->Database)
        return Table->Database->Connection();
    return Database ? Database->Connection() : nullptr;
}

TFieldServer TDField::Server() const
{
    TCConnection *connection = DialogConnection();
    return connection ? TFieldServer{connection->ServerVersion, connection->IsMariaDB()} : TFieldServer{};
}

// The type is stored as item data because the list is filtered by engine and an index would not
// identify it. Nothing selected counts as mfInt.
TCMySQLFieldType TDField::SelectedType() const
{
    return FFieldType->currentIndex() < 0 ? mfInt : TCMySQLFieldType(FFieldType->currentData().toInt());
}

QChar TDField::DecimalSeparator() const
{
    TCConnection *connection = DialogConnection();
    return connection ? connection->LocaleFormat.DecimalSeparator : QChar(u'.');
}

QChar TDField::ThousandSeparator() const
{
    TCConnection *connection = DialogConnection();
    return connection ? connection->LocaleFormat.ThousandSeparator : QChar();
}

// Uses the connection's own escaping while it has a handle. Otherwise backslashes and single
// quotes are doubled: it's becomes 'it''s'.
QString TDField::Quote(const QString &text) const
{
    if (TCConnection *connection = DialogConnection(); connection && connection->GetHandle())
        return connection->EscapeValue(text);
    QString quoted = text;
    return u'\'' + quoted.replace(u"\\"_s, u"\\\\"_s).replace(u"'"_s, u"''"_s) + u'\'';
}

// Lists the types the table's engine supports, or all the connection knows when no engine is
// given.
void TDField::FillTypes()
{
    const TCField &field = *NewObject;
    TCConnection *connection = DialogConnection();
    FFieldType->clear();
    const QString engine = Table ? Table->GetEngine() : QString();
    if (connection && connection->FieldTypes)
        for (int i = 0; i < connection->FieldTypes->GetCount(); ++i) {
            const TCFieldType *type = connection->FieldTypes->GetFieldType(i);
            // The column's own type is always there.
            if (type->MySQLFieldType == field.FieldType || engine.isEmpty()
                || connection->FieldTypes->IsSupported(engine, type->MySQLFieldType))
                FFieldType->addItem(type->Caption, int(type->MySQLFieldType));
        }
    // A type the connection's list lacks is added by hand, so the selection below finds the
    // column's type in every case.
    if (FFieldType->findData(int(field.FieldType)) < 0)
        FFieldType->addItem(field.FieldType == mfOther ? field.OtherType : TCFieldTypes::Caption(field.FieldType),
                            int(field.FieldType));
    FFieldType->setCurrentIndex(FFieldType->findData(int(field.FieldType)));
}

// Entry 0 means no column before this one; each later entry names the column to follow, in table
// order. For a table a, b, c with b being edited after a, entry 1 is after a, entry 2 is after c,
// and loadedPosition_ is 1. The column itself is skipped, since it cannot follow itself. Store
// later compares loadedPosition_ with the chosen index to see whether the column moved.
void TDField::FillPositions()
{
    TPPreferences &p = Preferences();
    FPosition->clear();
    FPosition->addItem(p.LoadStr(95));
    const TCField &field = *NewObject;
    loadedPosition_ = 0;
    TCFields *fields = Table ? Table->GetFields() : nullptr;
    int last = 0;
    for (int i = 0; fields && i < fields->GetCount(); ++i) {
        const TCField *other = fields->GetField(i);
        if (!IsNew && SameText(other->Name, loadedName_))
            continue;
        // The bare name goes along as item data, because the visible text is translated and
        // quoted.
        FPosition->addItem(p.LoadStr(96) + u" \""_s + other->Name + u'"', other->Name);
        ++last;
        if (field.FieldBefore && other->Name == field.FieldBefore->Name)
            loadedPosition_ = last;
    }
    // A new column without a given predecessor is proposed at the end of the table.
    if (IsNew && !field.FieldBefore)
        loadedPosition_ = last;
    FPosition->setCurrentIndex(loadedPosition_);
    TCConnection *connection = DialogConnection();
    FPosition->setEnabled(IsNew || (connection && connection->ServerVersion > 40000));
}

void TDField::Load()
{
    TPPreferences &p = Preferences();
    TCField &field = *NewObject;
    const TFieldServer server = Server();
    // FillPositions and the auto increment search below use this to recognise the column itself,
    // so it is set first.
    loadedName_ = field.Name;
    setWindowTitle(IsNew ? p.LoadStr(87) : p.LoadStr(842, field.Name));
    FillTypes();
    FillPositions();
    QString name = field.Name;
    if (name.isEmpty())
        name = FreeName(p.LoadStr(105), [this](const QString &candidate) {
            return Table && Table->GetFields() && Table->GetFields()->FieldByName(candidate);
        });
    FName->setMaxLength(qMax(NameLimit, int(name.size())));
    FName->setText(name);

    shownType_ = field.FieldType;
    const TFieldClass kind = FieldClass(field.FieldType);
    // A fraction size of 0 is shown as blank, and Store turns blank back into 0. For other types 0
    // is shown and only a negative size is blank, which Store writes as -1 where the type has a
    // size edit.
    if (IsTimeWithFractions(field.FieldType) && server.Fractions())
        FFormatSize->SetValue(field.Size > 0 ? std::optional<qint64>(field.Size) : std::nullopt);
    else
        FFormatSize->SetValue(field.Size >= 0 ? std::optional<qint64>(field.Size) : std::nullopt);
    FFormatDecimals->SetValue(kind == TFieldClass::Float && field.Decimals >= 0 ? std::optional<qint64>(field.Decimals)
                                                                                 : std::nullopt);
    {
        int timestamp = 0;
        for (int i = 0; i < FFormatTimestamp->count(); ++i)
            if (FFormatTimestamp->itemText(i).size() == field.Size)
                timestamp = i;
        FFormatTimestamp->setCurrentIndex(timestamp);
    }
    FFormatYear->setCurrentIndex(field.Size == 2 ? 1 : 0);
    FFormatUnion->setText(MembersText(field.Items));

    FFlagNullAllowed->setChecked(field.NullAllowed);
    FFlagAutoIncrement->setChecked(field.AutoIncrement);
    FFlagUnsigned->setChecked(field.Unsigned);
    FFlagZerofill->setChecked(field.Zerofill);
    FFlagBinary->setChecked(field.Binary);
    FFlagNational->setChecked(field.National);
    FFlagAscii->setChecked(field.Ascii);
    FFlagUnicode->setChecked(field.Unicode);

    // Auto increment only for a column of a unique key, and only one per table.
    bool inUniqueKey = false, otherAutoIncrement = false;
    if (Table) {
        for (int i = 0; i < Table->Indices->GetCount(); ++i) {
            const TCIndex *key = Table->Indices->GetIndex(i);
            for (int j = 0; key->Unique && j < key->Columns->GetCount(); ++j)
                inUniqueKey = inUniqueKey || SameText(key->Columns->GetColumn(j)->FieldName(), name);
        }
        if (TCFields *fields = Table->GetFields())
            for (int i = 0; i < fields->GetCount(); ++i)
                otherAutoIncrement = otherAutoIncrement
                    || (fields->GetField(i)->AutoIncrement && !SameText(fields->GetField(i)->Name, loadedName_));
    }
    // A column that already has auto increment keeps the box enabled so that it can be turned off.
    FFlagAutoIncrement->setEnabled(field.AutoIncrement || (inUniqueKey && !otherAutoIncrement));
    FFlagNullAllowed->setEnabled(!field.AutoIncrement);

    // Type, size and flags are in place by now, and ApplyType reads them. FillMembers follows so
    // that the ENUM and SET lists have their entries before the default is selected in them.
    ApplyType();
    FillMembers();
    // Both forms are kept: the text as it was loaded and the view parsed from it. ComposeDefault
    // compares the edit with the view and returns the loaded text if nothing changed.
    loadedDefault_ = field.Default;
    loadedView_ = ReadDefault(field.Default);
    const TFieldControls shown = FieldControls(field.FieldType, server);
    // Starting point for a column without a default: an empty edit with its radio button checked.
    // The cases below override it.
    FDefault->clear();
    FRDefault->setChecked(true);
    // No default leaves the box without a selection, index -1, which ComposeDefault takes as no
    // default. Members are matched in exact case.
    if (shown.enumDefault) {
        FDefaultEnum->setCurrentIndex(
            loadedView_.kind == TDefaultKind::Null ? FDefaultEnum->findData(NullEntry)
            : loadedView_.kind == TDefaultKind::Value ? FDefaultEnum->findText(loadedView_.text, Qt::MatchFixedString | Qt::MatchCaseSensitive)
                                                     : -1);
    } else if (shown.setDefault) {
        // A default of a,c selects the members a and c; a SET member cannot contain a comma
        // itself.
        const QStringList chosen = loadedView_.kind == TDefaultKind::Value ? loadedView_.text.split(u',') : QStringList();
        for (int i = 0; i < FDefaultSet->count(); ++i)
            FDefaultSet->item(i)->setSelected(chosen.contains(FDefaultSet->item(i)->text()));
    } else if (!field.AutoIncrement) {
        switch (loadedView_.kind) {
        // With the NULL button disabled, as for a column that refuses NULL, the empty value stands
        // in for it.
        case TDefaultKind::Null:
            (FRDefaultNull->isEnabled() ? FRDefaultNull : FRDefault)->setChecked(true);
            break;
        case TDefaultKind::Insert:
        case TDefaultKind::Update:
            // Without these buttons for the type, the expression is treated as a plain value.
            // Setting the view to the same text lets ComposeDefault return it unquoted while it is
            // unchanged.
            if (shown.timestampRadios) {
                (loadedView_.kind == TDefaultKind::Insert ? FRDefaultInsertTime : FRDefaultUpdateTime)->setChecked(true);
                break;
            }
            // Shown as the server printed it.
            loadedView_ = {TDefaultKind::Value, field.Default};
            FDefault->setText(field.Default);
            break;
        case TDefaultKind::Value: FDefault->setText(loadedView_.text); break;
        case TDefaultKind::None: break;
        }
    }
    charsets_->Fill(DialogConnection());
    charsets_->SetValues(field.Charset(), field.Collation);
    QString comment;
    SQLSingleLine(field.Comment, comment);
    FComment->setMaxLength(qMax(CommentLimit, int(comment.size())));
    FComment->setText(comment);
    FName->setFocus();
    FName->selectAll();
    FBOk->setEnabled(IsNew);
}

// Decides what is shown and enabled, but leaves entered values and choices alone. Controls that
// share a row are switched singly, and the row goes when none of them is needed. Hidden check
// boxes therefore keep their state, and code that reads them must ask FieldControls or the type's
// class as well.
void TDField::ApplyType()
{
    const TCMySQLFieldType type = SelectedType();
    const TFieldServer server = Server();
    const TFieldControls s = FieldControls(type, server);
    shownType_ = type;
    const auto show = [](QWidget *widget, bool visible) { widget->setVisible(visible); };
    Form->setRowVisible(FFormatSize->parentWidget(), s.size);
    show(FFormatDecimals, s.decimals);
    FLFormatSize->setText(Preferences().LoadStr(s.decimals ? 78 : 104) + u':');
    show(FFormatDate, s.formatDate);
    show(FFormatYear, s.formatYear);
    show(FFormatTimestamp, s.formatTimestamp);
    show(FFormatUnion, s.members);
    Form->setRowVisible(FFormatUnion->parentWidget(), s.formatDate || s.formatYear || s.formatTimestamp || s.members);
    show(FDefault, s.defaultValue);
    show(FRDefaultNull, s.defaultValue);
    show(FRDefault, s.defaultValue);
    show(FRDefaultInsertTime, s.timestampRadios);
    show(FRDefaultUpdateTime, s.timestampRadios);
    show(FDefaultEnum, s.enumDefault);
    show(FDefaultSet, s.setDefault);
    Form->setRowVisible(FDefault->parentWidget(), s.defaultValue || s.enumDefault || s.setDefault);
    Form->setRowVisible(FDefaultCharset, s.charset);
    Form->setRowVisible(FCollation, s.charset);
    show(FFlagAutoIncrement, s.autoIncrement);
    show(FFlagZerofill, s.zerofill);
    show(FFlagUnsigned, s.unsignedFlag);
    show(FFlagBinary, s.binary);
    show(FFlagNational, s.national);
    show(FFlagAscii, s.ascii);
    show(FFlagUnicode, s.unicode);
    // The default is the counter's while auto increment is on.
    const bool counter = s.autoIncrement && FFlagAutoIncrement->isChecked();
    for (QWidget *control : std::initializer_list<QWidget *>{FDefault, FRDefault, FRDefaultInsertTime, FRDefaultUpdateTime})
        control->setEnabled(!counter);
    FRDefaultNull->setEnabled(!counter && FFlagNullAllowed->isChecked());
    // Decimals need a size beside them; an edit that already holds decimals stays open so they can
    // be removed.
    FFormatDecimals->setEnabled(!FFormatSize->text().trimmed().isEmpty() || !FFormatDecimals->text().isEmpty());
}

void TDField::TypeChosen()
{
    // The box already shows the new type, so the old one comes from shownType_. ApplyType
    // overwrites that, which is why it is read first.
    const TCMySQLFieldType from = shownType_;
    const TCMySQLFieldType to = SelectedType();
    if (from == to)
        return;
    const TFieldServer server = Server();
    const bool isUnsigned = FFlagUnsigned->isChecked();
    FFormatSize->setText(SizeAfterTypeChange(from, to, FFormatSize->text(), isUnsigned, server));
    // Decimals are dropped for a type outside the Float class and proposed when entering it or
    // when blank. Moving within the class keeps the decimals already entered.
    if (FieldClass(to) != TFieldClass::Float)
        FFormatDecimals->clear();
    else if (FieldClass(from) != TFieldClass::Float || FFormatDecimals->text().isEmpty())
        FFormatDecimals->setText(ProposedDecimals(to));
    // mfFloat and mfDouble undo the proposals above when coming from another class: an integer of
    // size 11 ends with both edits blank. Coming from within the Float class, size and decimals
    // stay as set above.
    if (to == mfFloat || to == mfDouble) {
        if (FieldClass(from) != TFieldClass::Float) {
            FFormatSize->clear();
            FFormatDecimals->clear();
        }
    }
    ApplyType();
    ProposeDefault();
    FillMembers();
    CheckOk();
}

// Proposes only for a numeric, timestamp or year column without NULL, and only into an empty
// default whose radio button is checked. A value or another choice is left as it is.
void TDField::ProposeDefault()
{
    const TCMySQLFieldType type = SelectedType();
    const TFieldClass kind = FieldClass(type);
    if (!FFlagNullAllowed->isChecked()
        && (kind == TFieldClass::Integer || kind == TFieldClass::Float || type == mfTimeStamp || type == mfYear)
        && FDefault->text().isEmpty() && FRDefault->isChecked()) {
        FDefault->setText(ProposedDefault(type, FFlagAutoIncrement->isChecked()));
    }
}

// Rebuilds the ENUM and SET choices from the member text and restores the selection by name. With
// b chosen from a, b, c, removing a keeps b chosen; removing b leaves the ENUM box without a
// selection.
void TDField::FillMembers()
{
    const QStringList members = ParseMembers(FFormatUnion->text());
    {
        // Clearing and refilling fires change signals that are not the user's doing. The block
        // ends before CheckOk, so the quiet does not cover it.
        TQuiet quiet(*this);
        const QString chosen = FDefaultEnum->currentText();
        // Members carry no data, which reads as 0, so a member spelled like the NULL entry is not
        // mistaken for it.
        const bool chosenNull = FDefaultEnum->currentData().toInt() == NullEntry;
        FDefaultEnum->clear();
        if (FFlagNullAllowed->isChecked())
            FDefaultEnum->addItem(u'<' + Preferences().LoadStr(71) + u'>', NullEntry);
        for (const QString &member : members)
            FDefaultEnum->addItem(member);
        // Qt selects the first entry added to an empty combo box by itself, so the index is set
        // explicitly, to -1 if nothing matches. An absent default would otherwise turn into the
        // first entry.
        FDefaultEnum->setCurrentIndex(chosenNull ? FDefaultEnum->findData(NullEntry)
                                                 : FDefaultEnum->findText(chosen, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        QStringList selected;
        for (QListWidgetItem *item : FDefaultSet->selectedItems())
            selected.append(item->text());
        FDefaultSet->clear();
        for (const QString &member : members) {
            // The constructor puts the item into the list. Selection belongs to the list, so it
            // can be set only after that.
            auto *item = new QListWidgetItem(member, FDefaultSet);
            item->setSelected(selected.contains(member));
        }
    }
    CheckOk();
}

// Also called by AutoIncrementClicked and DefaultLeft, since setChecked does not fire clicked.
void TDField::NullAllowedClicked()
{
    const bool nullAllowed = FFlagNullAllowed->isChecked();
    FRDefaultNull->setEnabled(nullAllowed && !FFlagAutoIncrement->isChecked());
    if (FFlagAutoIncrement->isChecked()) {
        FDefault->clear();
    } else if (!nullAllowed) {
        if (FRDefaultNull->isChecked()) {
            // Not the user's choice of a default: the column is left without one.
            TQuiet quiet(*this);
            FRDefault->setChecked(true);
        }
        // The proposal is for new columns and changed types; an existing default stays.
        if (IsNew || TypeTouched())
            ProposeDefault();
    }
    FillMembers();
}

void TDField::AutoIncrementClicked()
{
    if (FFlagAutoIncrement->isChecked()) {
        // A counter column takes no NULL and no default of its own. These are set before
        // ApplyType, which disables the default controls while the counter is on.
        FFlagNullAllowed->setChecked(false);
        FDefault->clear();
        FRDefault->setChecked(true);
    }
    FFlagNullAllowed->setEnabled(!FFlagAutoIncrement->isChecked());
    ApplyType();
    NullAllowedClicked();
}

// Runs for size and decimals alike. The default is rewritten to the new number of decimals, but
// not while the decimals are blank or the default is empty.
void TDField::SizeEdited()
{
    FFormatDecimals->setEnabled(!FFormatSize->text().trimmed().isEmpty() || !FFormatDecimals->text().isEmpty());
    if (FieldClass(SelectedType()) == TFieldClass::Float && !FDefault->text().isEmpty() && FFormatDecimals->Value())
        FDefault->setText(FloatDefaultText(FDefault->text(), int(*FFormatDecimals->Value()), DecimalSeparator()));
}

void TDField::DefaultLeft()
{
    const TFieldClass kind = FieldClass(SelectedType());
    if (!Touched(FDefault))
        return;
    // Emptying the default of a numeric column allows NULL for it. Leaving the edit without having
    // touched it changes nothing.
    if (FDefault->text().isEmpty() && (kind == TFieldClass::Integer || kind == TFieldClass::Float)) {
        FFlagNullAllowed->setChecked(true);
        NullAllowedClicked();
    } else if (FFlagZerofill->isVisible() && FFlagZerofill->isChecked()) {
        FDefault->setText(ZeroPadded(FDefault->text(), int(FFormatSize->Value().value_or(0))));
    }
}

// Size, decimals, members and formats count as part of the type, because Store writes them
// together with it.
bool TDField::TypeTouched() const
{
    return Touched(FFieldType) || Touched(FFormatSize) || Touched(FFormatDecimals) || Touched(FFormatUnion)
        || Touched(FFormatTimestamp) || Touched(FFormatYear);
}

bool TDField::DefaultTouched() const
{
    return Touched(FRDefaultNull) || Touched(FRDefault) || Touched(FDefault) || Touched(FRDefaultInsertTime)
        || Touched(FRDefaultUpdateTime) || Touched(FDefaultEnum) || Touched(FDefaultSet);
}

bool TDField::FlagsTouched() const
{
    return Touched(FFlagNullAllowed) || Touched(FFlagAutoIncrement) || Touched(FFlagUnsigned) || Touched(FFlagZerofill)
        || Touched(FFlagBinary) || Touched(FFlagNational) || Touched(FFlagAscii) || Touched(FFlagUnicode);
}

bool TDField::OkAllowed()
{
    TFieldOkInput input;
    input.name = FName->text().trimmed();
    input.isNew = IsNew;
    input.ownName = loadedName_;
    input.nameTaken = Table && Table->GetFields() && Table->GetFields()->FieldByName(input.name);
    input.type = SelectedType();
    input.size = FFormatSize->text();
    input.decimals = FFormatDecimals->text();
    input.members = ParseMembers(FFormatUnion->text());
    // An ENUM left as the server had it keeps its default, even none.
    input.enumDefaultChosen = FDefaultEnum->currentIndex() >= 0 || (!IsNew && !TypeTouched() && !DefaultTouched());
    return FieldOkAllowed(input);
}

bool TDField::Validate()
{
    const TCMySQLFieldType type = SelectedType();
    const TFieldControls s = FieldControls(type, Server());
    // The default counts only when its edit is in use, meaning shown for the type and with its
    // radio button checked.
    const TFieldRefusal refusal = FieldRefusal(type, FFlagUnsigned->isChecked(), FDefault->text(),
                                               s.defaultValue && FRDefault->isChecked(), FFormatSize->text());
    if (refusal == TFieldRefusal::None)
        return true;
    // Focus goes to the default for a minus sign in an unsigned column's default, and to the size
    // for any other refusal.
    Beep();
    (refusal == TFieldRefusal::MinusInUnsignedDefault ? static_cast<QWidget *>(FDefault) : FFormatSize)->setFocus();
    return false;
}

// Gives the SQL text of the default, with an empty string meaning none. The order matters: a
// counter comes first, then ENUM and SET, which have their own controls, then types without a
// default control, which keep what was loaded.
QString TDField::ComposeDefault() const
{
    const TCMySQLFieldType type = SelectedType();
    const TFieldControls s = FieldControls(type, Server());
    const bool nullAllowed = FFlagNullAllowed->isChecked();
    if (s.autoIncrement && FFlagAutoIncrement->isChecked())
        return {};
    if (s.enumDefault) {
        if (FDefaultEnum->currentIndex() < 0)
            return {};
        return FDefaultEnum->currentData().toInt() == NullEntry ? u"NULL"_s : Quote(FDefaultEnum->currentText());
    }
    if (s.setDefault) {
        QStringList chosen;
        for (int i = 0; i < FDefaultSet->count(); ++i)
            if (FDefaultSet->item(i)->isSelected())
                chosen.append(FDefaultSet->item(i)->text());
        // Members a and c give 'a,c'. With nothing selected the result is NULL if allowed,
        // otherwise an empty quoted string.
        return chosen.isEmpty() && nullAllowed ? u"NULL"_s : Quote(chosen.join(u','));
    }
    if (!s.defaultValue)
        return loadedDefault_;
    // The current-time text has to carry the same number of fraction digits as the column.
    const int fractions = IsTimeWithFractions(type) ? int(FFormatSize->Value().value_or(0)) : 0;
    if (s.timestampRadios && FRDefaultInsertTime->isChecked())
        return NowLiteral(fractions);
    if (s.timestampRadios && FRDefaultUpdateTime->isChecked())
        return NowLiteral(fractions) + u" ON UPDATE "_s + NowLiteral(fractions);
    if (FRDefaultNull->isChecked())
        return nullAllowed ? u"NULL"_s : QString();
    QString text = FDefault->text().trimmed();
    // A loaded value or expression goes back as the server printed it while its text stands.
    if (loadedView_.kind == TDefaultKind::Value && text == loadedView_.text.trimmed())
        return loadedDefault_;
    // Character and binary columns can hold an empty string, so blank means '' there. For other
    // types blank means NULL if allowed and otherwise no default.
    if (text.isEmpty()) {
        const TFieldClass kind = FieldClass(type);
        if (kind == TFieldClass::Char || kind == TFieldClass::Binary)
            return u"''"_s;
        return nullAllowed ? u"NULL"_s : QString();
    }
    if (FieldClass(type) == TFieldClass::Float && FFormatDecimals->Value())
        text = FloatDefaultText(text, int(*FFormatDecimals->Value()), DecimalSeparator());
    return DefaultLiteral(type, text, DecimalSeparator(), ThousandSeparator(),
                          [this](const QString &value) { return Quote(value); });
}

// A new column writes every group, an existing one only those that the touched controls call for.
// That way a detail the controls cannot show exactly survives an edit of something else, such as
// the comment.
void TDField::Store()
{
    TCField &field = *NewObject;
    const bool all = IsNew;
    const TCMySQLFieldType type = SelectedType();
    const TFieldServer server = Server();
    const TFieldControls s = FieldControls(type, server);
    const TFieldClass kind = FieldClass(type);
    const bool typeTouched = TypeTouched();
    if (all || Touched(FName))
        field.Name = FName->text().trimmed();
    if (all || typeTouched) {
        // Size has its own meaning by type: YYYYMMDDHHMMSS gives 14, YY gives 2, a blank fraction
        // gives 0 and another blank size gives -1 for none given. Types without a size edit get 0,
        // except mfOther, whose size is left alone.
        field.FieldType = type;
        if (s.formatTimestamp)
            field.Size = int(FFormatTimestamp->currentText().size());
        else if (type == mfYear)
            field.Size = int(FFormatYear->currentText().size());
        else if (IsTimeWithFractions(type))
            field.Size = s.size ? int(FFormatSize->Value().value_or(0)) : 0;
        else if (s.size)
            field.Size = int(FFormatSize->Value().value_or(-1));
        else if (type != mfOther)
            field.Size = 0;
        field.Decimals = kind == TFieldClass::Float ? int(FFormatDecimals->Value().value_or(-1)) : 0;
        field.Items = kind == TFieldClass::Union ? ParseMembers(FFormatUnion->text()) : QStringList();
    }
    if (all || typeTouched || FlagsTouched()) {
        field.NullAllowed = FFlagNullAllowed->isChecked();
        // The type is checked along with each box below, since a hidden box keeps its tick. A
        // zero-filled integer changed to a text type thus loses that flag.
        const bool number = kind == TFieldClass::Integer || kind == TFieldClass::Float;
        field.Unsigned = number && FFlagUnsigned->isChecked();
        field.Zerofill = number && FFlagZerofill->isChecked();
        field.AutoIncrement = kind == TFieldClass::Integer && FFlagAutoIncrement->isChecked();
        field.Binary = kind == TFieldClass::Char && s.binary && FFlagBinary->isChecked();
        field.National = kind == TFieldClass::Char && s.national && FFlagNational->isChecked();
        field.Ascii = type == mfChar && s.ascii && FFlagAscii->isChecked();
        field.Unicode = type == mfChar && s.unicode && FFlagUnicode->isChecked();
    }
    // A changed type writes its default too. The NULL flag alone keeps the default: a NULL
    // default of a column without NULL is left out of its definition.
    if (all || typeTouched || DefaultTouched() || Touched(FFlagAutoIncrement))
        field.Default = ComposeDefault();
    if (all || Touched(FPosition)) {
        const QString before = FPosition->currentData().toString();
        TCFields *fields = Table ? Table->GetFields() : nullptr;
        // Entry 0, a missing selection or a table without a field list gives no predecessor.
        field.FieldBefore = FPosition->currentIndex() <= 0 || !fields ? nullptr : fields->FieldByName(before);
        // Moved stays set once an earlier edit has set it, even if this one leaves the position
        // alone.
        if (auto *base = dynamic_cast<TCBaseTableField *>(&field))
            base->Moved = base->Moved || FPosition->currentIndex() != loadedPosition_;
    }
    // Switching to a type without a character set clears both values even if the boxes were not
    // touched.
    if (all || Touched(FDefaultCharset) || Touched(FCollation) || (typeTouched && !s.charset)) {
        field.SetCharset(s.charset ? charsets_->Charset() : QString());
        field.Collation = s.charset ? charsets_->Collation() : QString();
    }
    if (all || Touched(FComment))
        field.Comment = SQLSingleLineEdit(field.Comment, FComment->text());
}

} // namespace vx
