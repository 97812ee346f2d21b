#pragma once

// The small dataset core the result datasets stand on: fields with their metadata, states,
// a cursor, events, observers (what a grid binds to) and the disable-controls counter. Rows
// are not copied here: a dataset reads its values from wherever its rows live.

#include "access/Abort.h"
#include "access/Errors.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vx {

class TDataSet;

enum class TFieldType {
    ftUnknown,
    ftString,     // 8-bit text
    ftWideString, // text in a known code page
    ftSmallint,
    ftWord,
    ftInteger,
    ftLargeint,
    ftFloat,
    ftDecimal, // exact decimal text
    ftDate,
    ftTime,
    ftDateTime,
    ftTimeStamp,
    ftBlob,
    ftMemo,
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// The answer to a failed record operation: raise the error, end silently, or run it again.
enum TDataAction { daFail, daAbort, daRetry };

// Which generated statements a field takes part in.
enum TProviderFlag : unsigned { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4 };

// Kind bits next to the code page in a field's tag.
enum : quint32 {
    ffTextField = 0x10000,
    ffBinaryField = 0x20000,
    ffBitField = 0x40000,
    ffGeometryField = 0x80000,
};

struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
    bool Required = false;
    int Size = 0;
};

// A value's bytes that stay valid while this is held, whatever the dataset does meanwhile:
// either bytes of their own (implicitly shared) or raw data over the dataset's stored bytes,
// uncopied, with Owner keeping that buffer alive. Writing to Bytes detaches a copy.
struct TSharedBytes {
    QByteArray Bytes;
    std::shared_ptr<const void> Owner;
};

// A record of a dataset: its row number in the result. The forward-only query knows only
// its current one; cached datasets keep ids stable across sorts and deletes.
using TRecordId = qint64;
constexpr TRecordId NoRecord = -1;

class TField;
using TFieldSetTextEvent = std::function<void(TField &, const QString &)>;

class TField {
public:
    TField(TDataSet &dataSet, TFieldType dataType);
    virtual ~TField();
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    TDataSet &DataSet() const { return dataSet_; }
    TFieldType DataType() const { return dataType_; }

    QString FieldName;
    QString DisplayLabel;
    QString Name; // a key for stored column settings
    QString Origin; // database.table.column, when the column has one
    QString DisplayFormat;
    QString ValidChars; // what an editor accepts; empty: anything
    QString DefaultExpression;
    int FieldNo = 0; // 1-based
    int Size = 0;
    int DisplayWidth = 0;
    int Decimals = 0;
    bool Required = false;
    bool ReadOnly = false;
    bool AutoIncrement = false;
    unsigned ProviderFlags = 0;
    quint32 Tag = 0;
    std::optional<qint64> MinValue, MaxValue;

    // Values of the current record (or of Record, where given).
    bool IsNull(TRecordId record = NoRecord) const;
    // The value's bytes as the server sent them; nullopt for NULL.
    std::optional<QByteArray> Bytes(TRecordId record = NoRecord) const;
    // The same bytes where the dataset keeps them, uncopied: valid only until the dataset
    // moves, changes or closes.
    std::optional<QByteArrayView> BytesView(TRecordId record = NoRecord) const;
    // The same bytes for keeping: uncopied where the dataset can share them.
    std::optional<TSharedBytes> SharedBytes(TRecordId record = NoRecord) const;
    // Bytes of this field's kind as text, as AsString decodes them (a value's first bytes, say).
    virtual QString TextOf(QByteArrayView bytes) const;
    // The text an editor shows.
    virtual QString AsString(TRecordId record = NoRecord) const;
    // The text a grid shows.
    virtual QString DisplayText(TRecordId record = NoRecord) const;
    // The typed value; an invalid QVariant for NULL.
    virtual QVariant Value(TRecordId record = NoRecord) const;
    // Writes the value of the record being edited; raises for a text the field cannot hold.
    virtual void SetAsString(const QString &text);
    virtual void SetNull();
    // A text typed for the field: goes to OnSetText where one is set (which converts it
    // itself, usually through SetAsString), else through SetAsString.
    void SetText(const QString &text);
    TFieldSetTextEvent OnSetText;

protected:
    // The raw bytes of the value, or false for NULL (or no record).
    bool RawValue(TRecordId record, QByteArrayView &bytes) const;

private:
    TDataSet &dataSet_;
    const TFieldType dataType_;
};

// The view's side of a dataset (the data-link replacement).
class TDataSetObserver {
public:
    virtual ~TDataSetObserver() = default;
    virtual void ActiveChanged(TDataSet &) {}
    virtual void Reset(TDataSet &) {}
    virtual void CurrentChanged(TDataSet &) {}
    virtual void StateChanged(TDataSet &) {}
    virtual void RowsInserted(TDataSet &, qint64 /*first*/, qint64 /*last*/) {}
    virtual void RowsRemoved(TDataSet &, qint64 /*first*/, qint64 /*last*/) {}
    virtual void RowChanged(TDataSet &, qint64 /*row*/) {}
};

using TDataSetNotifyEvent = std::function<void(TDataSet &)>;
// A record operation failed with this error; the handler sets the answer (daFail at first).
using TDataSetErrorEvent = std::function<void(TDataSet &, const EDatabaseError &, TDataAction &)>;

class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject *owner = nullptr);
    ~TDataSet() override;

    // Opening positions on the first record; an empty result is at once Bof and Eof.
    void Open();
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool value) { value ? Open() : Close(); }
    TDataSetState State() const { return state_; }

    void First();
    void Next();
    void Prior();
    void Last();
    // Moves over as many records as there are, with one scroll; answers how far it got.
    qint64 MoveBy(qint64 distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    virtual qint64 RecNo() const = 0;
    // Moves by the difference to the current record number.
    void SetRecNo(qint64 value);
    virtual qint64 RecordCount() const = 0;
    bool IsEmpty() const { return bof_ && eof_; }
    bool IsUnidirectional() const { return unidirectional_; }

    // Fields.
    const std::vector<std::unique_ptr<TField>> &Fields() const { return fields_; }
    int FieldCount() const { return int(fields_.size()); }
    TField *FindField(const QString &name) const; // case-insensitive
    TField &FieldByName(const QString &name) const;
    const std::vector<TFieldDef> &FieldDefs() const { return fieldDefs_; }

    // The raw bytes of a field's value in a record; false for NULL or no record.
    virtual bool GetFieldData(const TField &field, TRecordId record, QByteArrayView &bytes) const = 0;
    // The same bytes for keeping (nullopt for NULL or no record); a copy unless the dataset
    // shares its storage.
    virtual std::optional<TSharedBytes> GetSharedFieldData(const TField &field, TRecordId record) const;
    virtual TRecordId CurrentRecord() const = 0;

    // Leaves edit mode before the cursor moves: a changed record is posted, else cancelled.
    virtual void CheckBrowseMode() {}

    // Events.
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;

    void AddObserver(TDataSetObserver *observer);
    void RemoveObserver(TDataSetObserver *observer);
    void DisableControls() { ++disableCount_; }
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

protected:
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    // Moves the cursor; false when there is no such record (the cursor stays).
    virtual bool InternalFirst() = 0;
    virtual bool InternalNext() = 0;
    virtual bool InternalPrior();
    virtual bool InternalLast();

    void SetUnidirectional(bool value) { unidirectional_ = value; }
    // Runs a record operation; a database error it raises goes to the error event, whose
    // answer decides: daFail raises it, daAbort ends silently (EAbort), daRetry runs it again.
    template <typename Operation> void CheckOperation(Operation operation, const TDataSetErrorEvent &onError)
    {
        for (;;) {
            try {
                operation();
                return;
            } catch (const EDatabaseError &error) {
                TDataAction action = daFail;
                if (onError)
                    onError(*this, error, action);
                if (action == daFail)
                    throw;
                if (action == daAbort)
                    throw EAbort(error.Message());
            }
        }
    }
    void SetState(TDataSetState state);
    // For destructors: closes without calling the handlers, whose owners may be gone already.
    void CloseSilently();
    void CheckActive() const;
    void CheckBidirectional() const;

    TField &AddField(std::unique_ptr<TField> field);
    void AddFieldDef(TFieldDef def) { fieldDefs_.push_back(std::move(def)); }
    void ClearFields();
    void ClearFieldDefs() { fieldDefs_.clear(); }

    template <typename Fn> void Notify(Fn fn)
    {
        if (ControlsDisabled()) {
            pendingReset_ = true;
            return;
        }
        for (auto *observer : std::vector(observers_))
            fn(*observer);
    }

    bool bof_ = true;
    bool eof_ = true;

private:
    void Scrolled(bool moved);

    TDataSetState state_ = dsInactive;
    bool unidirectional_ = false;
    int disableCount_ = 0;
    bool pendingReset_ = false;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<TFieldDef> fieldDefs_;
    std::vector<TDataSetObserver *> observers_;
};

// The code page and kind a result field carries in its tag.
inline quint16 FieldCodePage(const TField &field) { return quint16(field.Tag & 0xFFFF); }
inline bool IsTextField(const TField &field) { return field.Tag & ffTextField; }
inline bool IsBinaryField(const TField &field) { return field.Tag & ffBinaryField; }
inline bool IsBlobField(const TField &field) { return field.Tag & (ffTextField | ffBinaryField); }
inline bool IsBitField(const TField &field) { return field.Tag & ffBitField; }
inline bool IsGeometryField(const TField &field) { return field.Tag & ffGeometryField; }
// Dates, times, date-times and timestamps.
inline bool IsTimeField(const TField &field)
{
    switch (field.DataType()) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: return true;
    default: return false;
    }
}
// Integers, floats and decimals.
inline bool IsNumberField(const TField &field)
{
    switch (field.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftDecimal: return true;
    default: return false;
    }
}

} // namespace vx
