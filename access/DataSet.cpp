/*
 * Moves a cursor over rows that a derived class stores, and reads field values through that class
 * by record id. A move checks that the dataset is open, lets CheckBrowseMode settle an edit, calls
 * BeforeScroll, steps through the Internal methods, updates bof_ and eof_, and ends in Scrolled.
 * Open and Close follow the same pattern around InternalOpen and InternalClose. Observers are told
 * of a change before the matching After handler runs. While controls are disabled they hear
 * nothing, and EnableControls then sends one reset.
 */
#include "access/DataSet.h"

#include <algorithm>

namespace vx {

TField::TField(TDataSet &dataSet, TFieldType dataType) : dataSet_(dataSet), dataType_(dataType) {}

TField::~TField() = default;

bool TField::RawValue(TRecordId record, QByteArrayView &bytes) const
{
    // NoRecord is turned into the current record here, so the readers below pass their argument on
    // unchanged.
    return dataSet_.GetFieldData(*this, record == NoRecord ? dataSet_.CurrentRecord() : record, bytes);
}

bool TField::IsNull(TRecordId record) const
{
    QByteArrayView bytes;
    return !RawValue(record, bytes);
}

std::optional<QByteArray> TField::Bytes(TRecordId record) const
{
    const std::optional<QByteArrayView> bytes = BytesView(record);
    return bytes ? std::optional<QByteArray>(bytes->toByteArray()) : std::nullopt;
}

std::optional<QByteArrayView> TField::BytesView(TRecordId record) const
{
    QByteArrayView bytes;
    if (!RawValue(record, bytes))
        return std::nullopt;
    return bytes;
}

std::optional<TSharedBytes> TField::SharedBytes(TRecordId record) const
{
    return dataSet_.GetSharedFieldData(*this, record == NoRecord ? dataSet_.CurrentRecord() : record);
}

// Latin-1 gives one character per byte, whatever the bytes are. AsString decodes through this
// virtual, so an override changes both.
QString TField::TextOf(QByteArrayView bytes) const
{
    return QString::fromLatin1(bytes);
}

QString TField::AsString(TRecordId record) const
{
    QByteArrayView bytes;
    return RawValue(record, bytes) ? TextOf(bytes) : QString();
}

QString TField::DisplayText(TRecordId record) const
{
    return AsString(record);
}

QVariant TField::Value(TRecordId record) const
{
    QByteArrayView bytes;
    // The raw read only tests for NULL; the value itself comes from the virtual AsString, so
    // overriding that is enough to keep the two in step.
    return RawValue(record, bytes) ? QVariant(AsString(record)) : QVariant();
}

// The base field refuses writes. SetText without a handler ends here too, unless a derived field
// overrides this.
void TField::SetAsString(const QString &)
{
    throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(FieldName));
}

void TField::SetNull()
{
    throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(FieldName));
}

void TField::SetText(const QString &text)
{
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

TDataSet::TDataSet(QObject *owner) : QObject(owner) {}

TDataSet::~TDataSet() = default;

std::optional<TSharedBytes> TDataSet::GetSharedFieldData(const TField &field, TRecordId record) const
{
    QByteArrayView bytes;
    if (!GetFieldData(field, record, bytes))
        return std::nullopt;
    // The bytes are a deep copy, so there is no buffer to keep alive and Owner stays null.
    return TSharedBytes{bytes.toByteArray(), nullptr};
}

void TDataSet::Open()
{
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    // Runs before the state changes: if it throws, the dataset is still inactive, no observer was
    // told, and Open can be tried again.
    InternalOpen();
    SetState(dsBrowse);
    bof_ = true;
    eof_ = !InternalFirst();
    Notify([this](TDataSetObserver &o) { o.ActiveChanged(*this); });
    if (AfterOpen)
        AfterOpen(*this);
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    InternalClose();
    SetState(dsInactive);
    bof_ = eof_ = true;
    Notify([this](TDataSetObserver &o) { o.ActiveChanged(*this); });
    if (AfterClose)
        AfterClose(*this);
}

// Has to run in the derived destructor, because the InternalClose override no longer exists once
// ~TDataSet is reached. Only the two close handlers are dropped; observers still get their
// notifications.
void TDataSet::CloseSilently()
{
    BeforeClose = nullptr;
    AfterClose = nullptr;
    Close();
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckBidirectional() const
{
    if (unidirectional_)
        throw EDatabaseError(QStringLiteral("Operation not allowed on a unidirectional dataset"));
}

void TDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    // A forward-only dataset is at its first record until it has moved.
    if (unidirectional_) {
        // Once past the first record this check throws. Before that the call returns with no
        // scroll events, as nothing moves.
        if (RecNo() > 0)
            CheckBidirectional();
        return;
    }
    if (BeforeScroll)
        BeforeScroll(*this);
    const bool found = InternalFirst();
    bof_ = true;
    eof_ = !found;
    Scrolled(true);
}

void TDataSet::Next()
{
    CheckActive();
    CheckBrowseMode();
    if (eof_)
        return;
    if (BeforeScroll)
        BeforeScroll(*this);
    if (InternalNext()) {
        bof_ = false;
        Scrolled(true);
    } else {
        // The cursor stays on the last record when the step fails, so observers get no
        // CurrentChanged, but AfterScroll still runs.
        eof_ = true;
        Scrolled(false);
    }
}

void TDataSet::Prior()
{
    CheckActive();
    // Comes before CheckBrowseMode, so a refused move does not post or cancel the edit in
    // progress.
    CheckBidirectional();
    CheckBrowseMode();
    if (bof_)
        return;
    if (BeforeScroll)
        BeforeScroll(*this);
    if (InternalPrior()) {
        eof_ = false;
        Scrolled(true);
    } else {
        bof_ = true;
        Scrolled(false);
    }
}

void TDataSet::Last()
{
    CheckActive();
    CheckBidirectional();
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    const bool found = InternalLast();
    eof_ = true;
    bof_ = !found;
    Scrolled(true);
}

qint64 TDataSet::MoveBy(qint64 distance)
{
    CheckActive();
    if (distance < 0)
        CheckBidirectional();
    // Must precede the bof_/eof_ test, since settling an edit can change where the cursor stands.
    CheckBrowseMode();
    if ((distance > 0 && eof_) || (distance < 0 && bof_) || distance == 0)
        return 0;
    if (BeforeScroll)
        BeforeScroll(*this);
    // At most one of the two loops runs, and moved carries the sign of the direction. With two
    // records left, MoveBy(5) steps twice, fails on the third step, sets eof_ and returns 2.
    qint64 moved = 0;
    for (; distance > 0; --distance, ++moved)
        if (!InternalNext()) {
            eof_ = true;
            break;
        }
    for (; distance < 0; ++distance, --moved)
        if (!InternalPrior()) {
            bof_ = true;
            break;
        }
    if (moved > 0)
        bof_ = false;
    else if (moved < 0)
        eof_ = false;
    Scrolled(moved != 0);
    return moved;
}

void TDataSet::SetRecNo(qint64 value)
{
    CheckActive();
    CheckBrowseMode(); // a posted insert may have moved the current record
    const qint64 current = RecNo();
    // From record 7 to 3 this is MoveBy(-4), which raises on a unidirectional dataset. A number
    // beyond the last record ends on the last one.
    if (value != current)
        MoveBy(value - current);
}

// A bidirectional dataset that does not override this simply finds no earlier record, and Prior
// then sets bof_.
bool TDataSet::InternalPrior()
{
    CheckBidirectional();
    return false;
}

bool TDataSet::InternalLast()
{
    CheckBidirectional();
    return false;
}

void TDataSet::Scrolled(bool moved)
{
    if (moved)
        Notify([this](TDataSetObserver &o) { o.CurrentChanged(*this); });
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::SetState(TDataSetState state)
{
    if (state_ == state)
        return;
    state_ = state;
    Notify([this](TDataSetObserver &o) { o.StateChanged(*this); });
}

TField *TDataSet::FindField(const QString &name) const
{
    // Where names repeat, as in a join, the first field in the list wins.
    for (const auto &field : fields_)
        if (field->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

TField &TDataSet::FieldByName(const QString &name) const
{
    if (TField *field = FindField(name))
        return *field;
    throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

TField &TDataSet::AddField(std::unique_ptr<TField> field)
{
    // Numbered before it is added, so the first field gets 1. The field lives on the heap, so the
    // returned reference survives later additions, until ClearFields.
    field->FieldNo = int(fields_.size()) + 1;
    fields_.push_back(std::move(field));
    return *fields_.back();
}

void TDataSet::ClearFields()
{
    fields_.clear();
}

void TDataSet::AddObserver(TDataSetObserver *observer)
{
    // A second registration is ignored, so an observer is called once per event. The list does not
    // own its observers.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TDataSet::RemoveObserver(TDataSetObserver *observer)
{
    std::erase(observers_, observer);
}

void TDataSet::EnableControls()
{
    // Calls nest: after two DisableControls the first EnableControls only lowers the count to 1. A
    // surplus call does nothing.
    if (disableCount_ > 0 && --disableCount_ == 0 && pendingReset_) {
        // What happened meanwhile reaches the views as one reset.
        pendingReset_ = false;
        Notify([this](TDataSetObserver &o) { o.Reset(*this); });
    }
}

} // namespace vx
