/*
 * Runs a statement over a connection and presents its result as a forward-only, read-only dataset.
 * A result first arrives as pending_, Execute moves it to result_, and InternalOpen builds the
 * field definitions by passing each column through MapColumn. FetchRow then supplies rows either
 * from the client library or from rest_, the in-memory copy made by TakeInStream, and GetFieldData
 * reads the current one. Results are freed through the connection's library, so they must be
 * released before connection_ is dropped.
 */
#include "access/MySQLQuery.h"

#include "access/CodePage.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vx {

namespace {

constexpr int MaxBlobSize = 2147483647;

// The width of the column tells which digits it shows, so 8 gives a four-digit year, month and
// day. An unlisted width such as 19 returns an empty string, which makes MapColumn treat the
// column as an ordinary date and time.
QString TimeStampFormatForSize(int size)
{
    switch (size) {
    case 2: return QStringLiteral("%y");
    case 4: return QStringLiteral("%y%m");
    case 6: return QStringLiteral("%y%m%d");
    case 8: return QStringLiteral("%Y%m%d");
    case 10: return QStringLiteral("%y%m%d%H%i");
    case 12: return QStringLiteral("%y%m%d%H%i%s");
    case 14: return QStringLiteral("%Y%m%d%H%i%s");
    default: return QString();
    }
}

// A "#...0" mask of Width characters, or Width zeros for zero-filled columns.
QString NumberMask(int width, bool zeroFill)
{
    // A width of 0 would ask for a string of length -1 below; raised to 1 it gives the mask "0".
    width = std::max(width, 1);
    return zeroFill ? QString(width, QLatin1Char('0')) : QString(width - 1, QLatin1Char('#')) + QLatin1Char('0');
}

bool IsAsciiIdentifier(const QString &name)
{
    if (name.isEmpty())
        return false;
    // A digit is accepted from the second character on: "a1" passes and "1a" does not.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

QString Text(const char *bytes, unsigned int length, const TMySQLConnection *connection)
{
    if (!bytes)
        return QString();
    // A length of 0 means unknown here, so the bytes must then be NUL-terminated for strlen.
    const QByteArrayView view(bytes, length ? qsizetype(length) : qsizetype(std::strlen(bytes)));
    return connection ? CodePage::Decode(view, connection->CodePage()) : QString::fromUtf8(view);
}

} // namespace

// Chooses the field class, data type, range and kind bit from the column's type, flags and size.
// codePage 0 means the text has no usable character set, so text columns then become byte strings
// or memos instead of wide strings. size counts characters, not bytes, since the caller has
// already divided by the character width. A type without a case throws.
TColumnMapping MapColumn(const MYSQL_FIELD &column, quint16 codePage, int size, int serverVersion)
{
    using C = TColumnMapping::TClass;
    TColumnMapping m;
    const bool isUnsigned = column.flags & UNSIGNED_FLAG;
    // A binary collation of a text column sets the binary flag too; only the binary
    // character set makes bytes.
    const bool binary = (column.flags & BINARY_FLAG) && (serverVersion < 40101 || column.charsetnr == 63 || codePage == 0);
    const bool isEnum = column.flags & ENUM_FLAG;
    const auto integer = [&m](TFieldType type, std::optional<qint64> min, std::optional<qint64> max) {
        m.Class = C::Integer;
        m.DataType = type;
        m.MinValue = min;
        m.MaxValue = max;
    };
    const auto largeint = [&m](std::optional<qint64> min, std::optional<qint64> max, bool isUnsignedValue) {
        m.Class = C::Largeint;
        m.DataType = TFieldType::ftLargeint;
        m.MinValue = min;
        m.MaxValue = max;
        m.Unsigned = isUnsignedValue;
    };
    switch (column.type) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        m.Class = C::Decimal;
        m.DataType = TFieldType::ftDecimal;
        break;
    case MYSQL_TYPE_TINY:
        isUnsigned ? integer(TFieldType::ftWord, 0, 255) : integer(TFieldType::ftSmallint, -128, 127);
        break;
    case MYSQL_TYPE_SHORT:
        isUnsigned ? integer(TFieldType::ftWord, 0, 65535) : integer(TFieldType::ftSmallint, -32768, 32767);
        break;
    case MYSQL_TYPE_LONG:
        // An unsigned value can reach 4294967295, beyond a signed 32-bit integer, so it moves to
        // the 64-bit class. It fits there with room to spare, hence Unsigned stays false.
        isUnsigned ? largeint(0, 4294967295LL, false) : integer(TFieldType::ftInteger, std::nullopt, std::nullopt);
        break;
    case MYSQL_TYPE_INT24:
        isUnsigned ? largeint(0, 16777215, false) : integer(TFieldType::ftInteger, -8388608, 8388607);
        break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        m.Class = C::Float;
        m.DataType = TFieldType::ftFloat;
        break;
    case MYSQL_TYPE_NULL:
        m.Class = C::Null;
        break;
    case MYSQL_TYPE_TIMESTAMP:
        m.TimeStampFormat = TimeStampFormatForSize(size);
        if (!m.TimeStampFormat.isEmpty()) {
            m.Class = C::TimeStamp;
            m.DataType = TFieldType::ftTimeStamp;
        } else {
            m.Class = C::DateTime;
            m.DataType = TFieldType::ftDateTime;
        }
        break;
    case MYSQL_TYPE_LONGLONG:
        // Here the unsigned flag is passed on, because the upper half of an unsigned 64-bit range
        // does not fit in a qint64.
        largeint(std::nullopt, std::nullopt, isUnsigned);
        break;
    case MYSQL_TYPE_DATE:
        m.Class = C::Date;
        m.DataType = TFieldType::ftDate;
        break;
    case MYSQL_TYPE_TIME:
        m.Class = C::Time;
        m.DataType = TFieldType::ftTime;
        break;
    case MYSQL_TYPE_DATETIME:
        m.Class = C::DateTime;
        m.DataType = TFieldType::ftDateTime;
        break;
    case MYSQL_TYPE_YEAR:
        size == 2 ? integer(TFieldType::ftSmallint, 0, 99) : integer(TFieldType::ftSmallint, std::nullopt, std::nullopt);
        break;
    case MYSQL_TYPE_BIT:
        m.Class = C::Blob;
        m.DataType = TFieldType::ftBlob;
        m.Size = size;
        m.KindBit = ffBitField;
        break;
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        m.Class = codePage ? C::WideString : C::String;
        m.DataType = codePage ? TFieldType::ftWideString : TFieldType::ftString;
        m.Size = size;
        break;
    case MYSQL_TYPE_GEOMETRY:
        m.Class = C::Blob;
        m.DataType = TFieldType::ftBlob;
        m.Size = size <= MaxBlobSize ? size : 0;
        m.KindBit = ffGeometryField;
        break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING: {
        const int limited = std::min(size, MaxBlobSize);
        // Short means fewer than 256 characters in a CHAR or VARCHAR style column. The BLOB types
        // are never short, whatever their size, so a tiny binary BLOB still becomes a blob field.
        const bool isShort = (column.type == MYSQL_TYPE_VAR_STRING || column.type == MYSQL_TYPE_STRING) && limited < 256;
        if (binary && !isEnum) {
            if (isShort) {
                m.Class = C::String;
                m.DataType = TFieldType::ftString;
                m.Size = limited + 1;
            } else {
                m.Class = C::Blob;
                m.DataType = TFieldType::ftBlob;
                m.Size = limited;
                m.KindBit = ffBinaryField;
            }
        } else if (codePage == 0) {
            if (isShort) {
                m.Class = C::String;
                m.DataType = TFieldType::ftString;
                m.Size = limited + 1;
            } else {
                m.Class = C::Memo;
                m.DataType = TFieldType::ftMemo;
                m.Size = limited;
                m.KindBit = ffTextField;
            }
        } else {
            m.Class = C::WideString;
            m.DataType = TFieldType::ftWideString;
            m.Size = limited;
            // Decides whether a wide string counts as long text. A VARCHAR of 1000 characters is
            // plain on a 5.0 server but gets the text bit on a 4.1 server, where the limit is 255.
            // The TEXT types always get the bit.
            const bool plain = (column.type == MYSQL_TYPE_VAR_STRING || column.type == MYSQL_TYPE_STRING)
                && (limited < 256 || (limited <= 65535 && serverVersion >= 50000));
            if (!plain && !isEnum)
                m.KindBit = ffTextField;
        }
        break;
    }
    default:
        throw EDatabaseError(QStringLiteral("The type of field '%1' is not supported").arg(QString::fromUtf8(column.name)));
    }
    return m;
}

TMySQLQuery::TMySQLQuery(QObject *owner) : TDataSet(owner)
{
    // Rows may come from a stream that cannot be rewound, so the base class must not expect to
    // move backwards.
    SetUnidirectional(true);
}

// The connection is let go last: closing and releasing the pending result both need its library to
// free memory.
TMySQLQuery::~TMySQLQuery()
{
    try {
        CloseSilently();
    } catch (...) {
        // Closing only frees; nothing to report from a destructor.
    }
    ReleasePendingResult();
    SetConnection(nullptr);
}

const TMySQLLibrary &TMySQLQuery::Lib() const
{
    if (!connection_ || !connection_->Lib())
        throw EDatabaseError(QStringLiteral("The dataset has no connection"));
    return *connection_->Lib();
}

void TMySQLQuery::SetConnection(TMySQLConnection *connection)
{
    // Setting the same connection again must not register this dataset twice.
    if (connection_ == connection)
        return;
    if (connection_)
        connection_->UnRegisterClient(this);
    connection_ = connection;
    if (connection_)
        connection_->RegisterClient(this);
}

void TMySQLQuery::ConnectionChanged(TMySQLConnection &, bool connecting)
{
    if (!connecting)
        Close();
}

// The results are freed while the connection can still be reached. The pointer is then cleared
// directly, not through SetConnection, which would call UnRegisterClient on an object being
// destroyed.
void TMySQLQuery::ConnectionDestroyed(TMySQLConnection &)
{
    Close();
    ReleasePendingResult();
    connection_ = nullptr;
}

void TMySQLQuery::AttachConnection(TMySQLConnection &connection, const QString &databaseName)
{
    SetConnection(&connection);
    // A database name that is already set wins over the one offered here.
    if (DatabaseName.isEmpty())
        DatabaseName = databaseName;
}

void TMySQLQuery::ReleasePendingResult()
{
    if (pending_ && connection_ && connection_->Lib())
        connection_->Lib()->mysql_free_result(pending_);
    pending_ = nullptr;
    hasPending_ = false;
}

// Takes ownership of the result and frees an earlier one that was never opened. result may be null
// for a statement without a result set; hasPending_ records that case, so Execute does not send
// the statement again. The flag is set last because ReleasePendingResult clears it.
void TMySQLQuery::SetPendingResult(MYSQL_RES *result, bool buffered)
{
    ReleasePendingResult();
    pending_ = result;
    pendingBuffered_ = buffered;
    hasPending_ = true;
}

void TMySQLQuery::SetStatementInfo(qint32 rowsAffected, qint32 warningCount, const QString &info)
{
    RowsAffected = rowsAffected;
    WarningCount = warningCount;
    Info = info;
}

// Sends the command text unless a result was already handed over through SetPendingResult; in that
// case nothing goes to the server. Either way the pending result then becomes the open one.
void TMySQLQuery::Execute()
{
    RowsAffected = -1;
    recNo_ = -1;
    if (!connection_)
        throw EDatabaseError(QStringLiteral("The dataset has no connection"));
    if (!Charset.isEmpty())
        connection_->SetCharset(Charset);
    if (!hasPending_) {
        connection_->ExecuteSQL(CommandText(), this);
        Execution = connection_->LastExecution();
    }
    // Ownership moves from pending_ to result_. Clearing pending_ is what keeps
    // ReleasePendingResult and InternalClose from freeing the same result twice.
    result_ = pending_;
    buffered_ = pendingBuffered_;
    pending_ = nullptr;
    hasPending_ = false;
    if (connection_) {
        // Read back after the statement has run, so that codePage_ matches the character set now
        // in force. InternalInitFieldDefs relies on it for servers that report no character set
        // numbers.
        Charset = connection_->Charset();
        codePage_ = connection_->CharsetToCodePage(Charset);
    }
    if (AfterExecSQL)
        AfterExecSQL(*this);
}

void TMySQLQuery::InternalOpen()
{
    RowsAffected = -1;
    Execute();
    if (!result_)
        return; // a statement without result set: open without fields
    // Taken after execution, so it is the connection's database as of now. It fills in the origin
    // of columns that name no database themselves.
    if (CommandType != ctTable && connection_)
        DatabaseName = connection_->DatabaseName();
    // Definitions kept from an earlier opening through KeepDefinitions are used again as they are.
    if (FieldDefs().empty())
        InternalInitFieldDefs();
}

// Frees the result and forgets everything that pointed into it. row_ and lengths_ refer either to
// the library's buffers or to rest_, and the key lists hold pointers to fields that ClearFields
// may remove, so none of them may outlive this call.
void TMySQLQuery::InternalClose()
{
    if (result_ && connection_ && connection_->Lib())
        connection_->Lib()->mysql_free_result(result_);
    result_ = nullptr;
    rest_.reset();
    row_ = nullptr;
    lengths_ = nullptr;
    recNo_ = -1;
    primaryKeyFields_.reset();
    uniqueKeyFields_.reset();
    keyFields_.reset();
    if (CommandType != ctTable)
        DatabaseName.clear();
    if (!KeepDefinitions) {
        ClearFields();
        ClearFieldDefs();
    }
}

// Reads the remainder of a streamed result into memory, which ends the stream while the dataset
// stays open at the same row. It does nothing for a result that is already buffered. recNo_ is
// left alone: with row 4 current, row 4 becomes the first row of the block and the next fetch
// yields row 5.
void TMySQLQuery::TakeInStream()
{
    if (!result_ || buffered_ || !connection_ || !connection_->Lib())
        return;
    const auto &lib = *connection_->Lib();
    auto rest = std::make_unique<TRest>();
    rest->Columns = lib.mysql_num_fields(result_);
    // The current row lives in the stream's buffer, which the next fetch overwrites.
    const bool current = row_ != nullptr;
    if (current)
        rest->Block.Add(row_, lengths_, rest->Columns);
    while (const MYSQL_ROW row = lib.mysql_fetch_row(result_))
        rest->Block.Add(row, lib.mysql_fetch_lengths(result_), rest->Columns);
    // A failure in mid-stream is stored, not thrown. FetchRow raises it once the rows read before
    // it have been handed out, just where the stream would have failed.
    if (MYSQL *handle = connection_->GetHandle(); handle && lib.mysql_errno(handle) != 0) {
        rest->ErrorCode = lib.mysql_errno(handle);
        rest->ErrorText = lib.mysql_error(handle);
    }
    rest->Block.Point();
    rest_ = std::move(rest);
    buffered_ = true; // read from memory from now on
    if (current) {
        // The old pointers refer to the stream's buffer, which the reading above has overwritten.
        // The current row is row 0 of the block, so fetching resumes at 1; without a current row
        // it starts at 0.
        row_ = rest_->Block.Values.data();
        lengths_ = rest_->Block.Lengths.data();
        rest_->Next = 1;
    }
}

// Moves to the next row and returns false at the end. recNo_ grows only on success, so the first
// row is number 0. row_ is not cleared at the end; InternalNext does that.
bool TMySQLQuery::FetchRow()
{
    if (!result_)
        return false;
    if (rest_) {
        if (rest_->Next < std::size_t(rest_->Block.Rows)) {
            // Values and lengths lie row after row in flat arrays: with 3 columns, row 2 starts at
            // index 6.
            const std::size_t at = rest_->Next++ * rest_->Columns;
            row_ = rest_->Block.Values.data() + at;
            lengths_ = rest_->Block.Lengths.data() + at;
            ++recNo_;
            return true;
        }
        // The code is cleared as it is read, so the error is raised once and a further call simply
        // reports the end.
        if (const unsigned code = std::exchange(rest_->ErrorCode, 0); code != 0) {
            if (connection_ && connection_->StoppedByCancel(code))
                throw EMySQLCancel();
            throw EMySQLError(CodePage::DecodeProviderText(rest_->ErrorText.constData()), int(code), connection_);
        }
        return false;
    }
    const auto &lib = Lib();
    // A null row means either the end or a failure, and the error number is what tells them apart.
    MYSQL_ROW row = lib.mysql_fetch_row(result_);
    // Only a streamed result can fail while it is read; on a stored one the number may be
    // left from an unrelated call.
    if (!buffered_ && connection_->GetHandle() && lib.mysql_errno(connection_->GetHandle()) != 0) {
        // The rows of a cancelled statement end with the server's stop: a cancel, not an error.
        if (connection_->StoppedByCancel(lib.mysql_errno(connection_->GetHandle())))
            throw EMySQLCancel();
        throw EMySQLError(CodePage::DecodeProviderText(lib.mysql_error(connection_->GetHandle())),
                          int(lib.mysql_errno(connection_->GetHandle())), connection_);
    }
    if (!row)
        return false;
    ++recNo_;
    row_ = row;
    lengths_ = lib.mysql_fetch_lengths(result_);
    return true;
}

bool TMySQLQuery::InternalFirst()
{
    return FetchRow();
}

bool TMySQLQuery::InternalNext()
{
    if (!FetchRow()) {
        // Without a current row GetFieldData returns false instead of handing out the last row's
        // bytes again.
        row_ = nullptr;
        return false;
    }
    return true;
}

// For a streamed result the library counts just the rows fetched so far, so the number is complete
// only after the last row.
qint64 TMySQLQuery::RecordCount() const
{
    return result_ ? qint64(Lib().mysql_num_rows(result_)) : 0;
}

// Serves the current row and no other. False stands for SQL NULL as well as for a wrong record or
// field number, while an empty string returns true with length 0. bytes is a view into the row,
// not a copy, and is invalid after the next fetch or close.
bool TMySQLQuery::GetFieldData(const TField &field, TRecordId record, QByteArrayView &bytes) const
{
    if (!row_ || record != recNo_ || field.FieldNo < 1 || field.FieldNo > FieldCount())
        return false;
    const int column = field.FieldNo - 1;
    if (!row_[column])
        return false;
    bytes = QByteArrayView(row_[column], qsizetype(lengths_[column]));
    return true;
}

MYSQL_FIELD TMySQLQuery::ColumnDescription(int column) const
{
    MYSQL_FIELD description;
    if (result_) {
        const auto &lib = Lib();
        lib.NormalizeField(lib.mysql_fetch_field_direct(result_, unsigned(column)), description);
    }
    return description;
}

// Builds one field and one definition per result column: find the code page, compute the size, map
// the type, then fill in name, origin, flags and display settings. It needs an open result_ and a
// connection. Each field is added at the end of its round, which the search for unique names
// depends on.
void TMySQLQuery::InternalInitFieldDefs()
{
    ClearFieldDefs();
    ClearFields();
    const auto &lib = Lib();
    const TMySQLConnection &connection = *connection_;
    const int clientVersion = lib.Version;
    const unsigned int columns = lib.mysql_num_fields ? lib.mysql_num_fields(result_) : 0;
    for (unsigned int index = 0; index < columns; ++index) {
        const MYSQL_FIELD column = ColumnDescription(int(index));

        quint16 codePage = 0;
        if (connection.ServerVersion < 40101 || clientVersion < 40101) {
            // No character set numbers: every text column not marked binary (TEXT too, and
            // JSON) is in the connection's character set, as the other providers report it.
            if (column.type >= MYSQL_TYPE_TINY_BLOB && column.type <= MYSQL_TYPE_STRING && !(column.flags & BINARY_FLAG))
                codePage = quint16(codePage_);
        } else {
            // An unknown code page is turned into 0, which makes MapColumn choose a byte type
            // rather than a wide string that could not be decoded.
            codePage = connection.CharsetNrToCodePage(int(column.charsetnr));
            if (!CodePage::IsKnown(codePage))
                codePage = 0;
        }
        // The library reports bytes, the field wants characters: 765 bytes at up to 3 bytes each
        // give 255. The lower bound of 1 prevents a division by zero.
        const unsigned long width = std::max(column.length, column.max_length)
            / std::max<unsigned long>(1, connection.CharsetNrToMaxLen(int(column.charsetnr)));
        const int size = int(std::min<unsigned long>(width, MaxBlobSize));
        const QString columnName = Text(column.name, column.name_length, &connection);
        TColumnMapping mapping;
        // Thrown again with columnName, because MapColumn reads the raw name as UTF-8 while the
        // name here is decoded with the connection's code page.
        try {
            mapping = MapColumn(column, codePage, size, connection.ServerVersion);
        } catch (const EDatabaseError &) {
            throw EDatabaseError(QStringLiteral("The type of field '%1' is not supported").arg(columnName));
        }

        using C = TColumnMapping::TClass;
        std::unique_ptr<TMySQLField> field;
        switch (mapping.Class) {
        case C::Null: field = std::make_unique<TMySQLStringField>(*this); break;
        case C::Integer: {
            auto integer = std::make_unique<TMySQLIntegerField>(*this, mapping.DataType);
            integer->ZeroFill = column.flags & ZEROFILL_FLAG;
            field = std::move(integer);
            break;
        }
        case C::Largeint: {
            auto largeint = std::make_unique<TMySQLLargeintField>(*this);
            largeint->Unsigned = mapping.Unsigned;
            field = std::move(largeint);
            break;
        }
        case C::Float: field = std::make_unique<TMySQLFloatField>(*this); break;
        case C::Decimal: field = std::make_unique<TMySQLDecimalField>(*this); break;
        case C::TimeStamp: {
            auto stamp = std::make_unique<TMySQLTimeStampField>(*this);
            stamp->TimeStampFormat = mapping.TimeStampFormat;
            field = std::move(stamp);
            break;
        }
        case C::DateTime: field = std::make_unique<TMySQLDateTimeField>(*this); break;
        case C::Date: field = std::make_unique<TMySQLDateField>(*this); break;
        case C::Time: {
            auto time = std::make_unique<TMySQLTimeField>(*this);
            time->TimeFormat = DateFormatToMySQLFormat(connection.FormatSettings.LongTimeFormat);
            field = std::move(time);
            break;
        }
        case C::Blob: field = std::make_unique<TMySQLBlobField>(*this); break;
        case C::String: field = std::make_unique<TMySQLStringField>(*this); break;
        case C::WideString: field = std::make_unique<TMySQLWideStringField>(*this); break;
        case C::Memo: field = std::make_unique<TMySQLMemoField>(*this); break;
        }
        field->Size = mapping.Size;
        // Tag holds the code page and the kind bit in one number; the display width below tests
        // the kind bits.
        field->Tag = codePage | mapping.KindBit;
        // The server sends 31 for floating values without a fixed number of decimals, which is
        // stored as 0.
        field->Decimals = column.decimals < 31 ? int(column.decimals) : 0;

        // Unique names: id, id_2, id_3 ...
        QString name = columnName;
        // Searches the fields added in earlier rounds, so the suffix grows until the name is free.
        // DisplayLabel keeps the name without the suffix.
        for (int n = 2; FindField(name); ++n)
            name = columnName + QLatin1Char('_') + QString::number(n);
        field->FieldName = name;
        field->MinValue = mapping.MinValue;
        field->MaxValue = mapping.MaxValue;

        // An empty table name marks an expression, which has no column to write to. The original
        // table name is preferred, and the plain one serves when the library supplies no original.
        if (column.type == 6)
            field->ReadOnly = true;
        else if (column.org_table)
            field->ReadOnly = *column.org_table == 0;
        else
            field->ReadOnly = column.table && *column.table == 0;
        field->Required = column.flags & NOT_NULL_FLAG;
        // A writable primary key column gets all three flags; an expression without a key gets
        // pfInWhere alone.
        field->ProviderFlags = pfInWhere | (field->ReadOnly ? 0u : unsigned(pfInUpdate))
            | ((column.flags & (PRI_KEY_FLAG | UNIQUE_KEY_FLAG)) ? unsigned(pfInKey) : 0u);

        // Origin: database.table.column, none for an expression.
        const QString orgName = Text(column.org_name, column.org_name_length, &connection);
        // GetFieldInfo splits the origin at its dots, so a column name containing a dot gets no
        // origin at all.
        if (!(column.org_name && orgName.contains(QLatin1Char('.')))) {
            QString origin = !orgName.isEmpty() ? orgName
                : !columnName.contains(QLatin1Char('.')) ? columnName
                                                         : QString();
            const QString table = column.org_table ? Text(column.org_table, column.org_table_length, &connection)
                                                   : Text(column.table, column.table_length, &connection);
            if (!origin.isEmpty() && !table.isEmpty()) {
                origin = table + QLatin1Char('.') + origin;
                const QString database =
                    column.db && *column.db ? Text(column.db, column.db_length, &connection) : DatabaseName;
                if (!database.isEmpty())
                    origin = database + QLatin1Char('.') + origin;
                field->Origin = origin;
            }
        }
        field->AutoIncrement = column.flags & AUTO_INCREMENT_FLAG;

        switch (field->DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftWord:
        case TFieldType::ftInteger:
            field->DisplayFormat = NumberMask(size, column.flags & ZEROFILL_FLAG);
            break;
        case TFieldType::ftFloat:
        case TFieldType::ftDecimal:
        case TFieldType::ftLargeint: {
            QString mask = NumberMask(int(column.length), column.flags & ZEROFILL_FLAG);
            if (field->Decimals > 0) {
                // Makes room for the point and the decimals so that the total width stays the
                // same. Length 12 with 2 decimals starts as eleven "#" and a "0", loses three
                // characters on the left and becomes "########0.00".
                mask = mask.mid(field->Decimals + 1) + QLatin1Char('.') + QString(field->Decimals, QLatin1Char('0'));
            }
            // Shortening keeps the right end, where the last digit and the decimals are.
            if (mask.size() > 224)
                mask = mask.right(32);
            field->DisplayFormat = mask;
            break;
        }
        case TFieldType::ftDate: field->DisplayFormat = connection.FormatSettings.ShortDateFormat; break;
        case TFieldType::ftTime: field->DisplayFormat = connection.FormatSettings.LongTimeFormat; break;
        case TFieldType::ftDateTime:
            field->DisplayFormat = connection.FormatSettings.ShortDateFormat + QLatin1Char(' ')
                + connection.FormatSettings.LongTimeFormat;
            break;
        case TFieldType::ftTimeStamp:
            field->DisplayFormat = MySQLFormatToDateFormat(mapping.TimeStampFormat);
            break;
        default:
            break;
        }

        // What an editor lets through for the temporal types.
        const QString digits = QStringLiteral("0123456789");
        const TFormatSettings &fs = connection.FormatSettings;
        switch (field->DataType()) {
        case TFieldType::ftDateTime:
            field->ValidChars = QLatin1Char(' ') + digits + fs.DateSeparator + fs.TimeSeparator + fs.DecimalSeparator;
            break;
        case TFieldType::ftDate: field->ValidChars = digits + fs.DateSeparator; break;
        case TFieldType::ftTime:
            field->ValidChars = QLatin1Char('-') + digits + fs.TimeSeparator + fs.DecimalSeparator;
            break;
        case TFieldType::ftTimeStamp:
            // Servers before 4.1 write a TIMESTAMP as bare digits, so no separators are let
            // through.
            field->ValidChars = connection.ServerVersion < 40100
                ? digits
                : QLatin1Char(' ') + digits + fs.DateSeparator + fs.TimeSeparator;
            break;
        default:
            break;
        }

        field->DisplayLabel = columnName;
        if (IsTextField(*field))
            field->DisplayWidth = 8;
        else if (field->Tag & (ffBinaryField | ffBitField | ffGeometryField))
            field->DisplayWidth = 7;
        else
            field->DisplayWidth = std::min<int>(connection.MaxDisplayWidth(), size);

        // "order id" becomes order_id. A name that is still no identifier, such as "1st", becomes
        // Field_ plus the number of definitions so far, so this must run before AddFieldDef.
        QString key = name;
        key.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('.'), QLatin1Char('_'));
        field->Name = IsAsciiIdentifier(key) ? key : QStringLiteral("Field_%1").arg(FieldDefs().size());

        // The definition is added first because it reads from field, which is empty after the
        // move.
        AddFieldDef({name, field->DataType(), field->Required, field->Size});
        AddField(std::move(field));
    }
}

void TMySQLQuery::SetFieldValue(const TField &, std::optional<QByteArray>)
{
    throw EDatabaseError(QStringLiteral("The dataset cannot be modified"));
}

// Takes the origin apart from the right: "shop.orders.id" gives field id, table orders and
// database shop, while a bare "id" leaves table and database empty. Without an origin, info is
// reset and the result is false.
bool TMySQLQuery::GetFieldInfo(const TField &field, TWideFieldInfo &info) const
{
    const QStringList parts = field.Origin.split(QLatin1Char('.'));
    if (field.Origin.isEmpty() || parts.last().isEmpty()) {
        info = TWideFieldInfo();
        return false;
    }
    info.OriginalFieldName = parts.last();
    info.TableName = parts.size() >= 2 ? parts.at(parts.size() - 2) : QString();
    info.DatabaseName = parts.size() >= 3 ? parts.at(parts.size() - 3) : QString();
    return true;
}

// Collects the fields whose column has at least one of the given flags, in field order, on first
// use. The optional tells a list not yet built from one that is built but empty. The pointers
// belong to the dataset, and InternalClose resets the lists. Without a result nothing is cached,
// so a later opening still builds its own list.
const std::vector<TField *> &TMySQLQuery::KeyList(std::optional<std::vector<TField *>> &list, unsigned int flags)
{
    static const std::vector<TField *> none;
    if (!result_)
        return none;
    if (!list) {
        list.emplace();
        for (const auto &field : Fields())
            if (ColumnDescription(field->FieldNo - 1).flags & flags)
                list->push_back(field.get());
    }
    return *list;
}

const std::vector<TField *> &TMySQLQuery::PrimaryKeyFields()
{
    return KeyList(primaryKeyFields_, PRI_KEY_FLAG);
}

const std::vector<TField *> &TMySQLQuery::UniqueKeyFields()
{
    // Primary key columns are included, since a primary key is unique too.
    return KeyList(uniqueKeyFields_, PRI_KEY_FLAG | UNIQUE_KEY_FLAG);
}

const std::vector<TField *> &TMySQLQuery::KeyFields()
{
    // PART_KEY_FLAG adds the columns of indexes that allow duplicates.
    return KeyList(keyFields_, PRI_KEY_FLAG | UNIQUE_KEY_FLAG | PART_KEY_FLAG);
}

} // namespace vx
