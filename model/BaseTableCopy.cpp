// Copying a base table: its definition, figures and options, with the character set carried
// between servers before and after 4.1.1.
#include "model/BaseTable.h"

#include "model/Connection.h"
#include "model/Database.h"

namespace vx {

// Read in both directions by TranslateCharset. Old names are unique, but new ones repeat, so the
// row order decides on the way back: cp1251 with cp1251_bulgarian_ci fits both cp1251 and win1251,
// and the later row, win1251, wins.
const TCBaseTable::TOldCharset TCBaseTable::OldCharsets[30] = {
    {u"big5", u"big5", u"big5_chinese_ci"},
    {u"czech", u"latin2", u"latin2_czech_ci"},
    {u"dec8", u"dec8", u"dec8_swedish_ci"},
    {u"dos", u"cp850", u"cp850_general_ci"},
    {u"german1", u"latin1", u"latin1_german1_ci"},
    {u"hp8", u"hp8", u"hp8_english_ci"},
    {u"koi8_ru", u"koi8r", u"koi8r_general_ci"},
    {u"latin1", u"latin1", u"latin1_swedish_ci"},
    {u"latin2", u"latin2", u"latin2_general_ci"},
    {u"swe7", u"swe7", u"swe7_swedish_ci"},
    {u"usa7", u"ascii", u"ascii_general_ci"},
    {u"ujis", u"ujis", u"ujis_japanese_ci"},
    {u"sjis", u"sjis", u"sjis_japanese_ci"},
    {u"cp1251", u"cp1251", u"cp1251_bulgarian_ci"},
    {u"danish", u"latin1", u"latin1_danish_ci"},
    {u"hebrew", u"hebrew", u"hebrew_general_ci"},
    {u"win1251", u"cp1251", u"cp1251_bulgarian_ci"},
    {u"euc_kr", u"euckr", u"euckr_korean_ci"},
    {u"estonia", u"latin7", u"latin7_estonian_ci"},
    {u"hungarian", u"latin2", u"latin2_hungarian_ci"},
    {u"koi8_ukr", u"koi8u", u"koi8u_ukrainian_ci"},
    {u"win1251ukr", u"cp1251", u"cp1251_ukrainian_ci"},
    {u"gb2312", u"gb2312", u"gb2312_chinese_ci"},
    {u"greek", u"greek", u"greek_general_ci"},
    {u"win1250", u"cp1250", u"cp1250_general_ci"},
    {u"croat", u"latin2", u"latin2_croatian_ci"},
    {u"gbk", u"gbk", u"gbk_chinese_ci"},
    {u"cp1257", u"cp1257", u"cp1257_lithuanian_ci"},
    {u"latin5", u"latin5", u"latin5_turkish_ci"},
    {u"latin1_de", u"latin1", u"latin1_german2_ci"},
};

// Both results are emptied before the inputs are read, so they must not be the same objects as
// charset and collation. A name without a matching row leaves them empty, and towards an older
// target only the character set is filled.
void TCBaseTable::TranslateCharset(int sourceVersion, const QString &charset, const QString &collation,
                                   int targetVersion, QString &newCharset, QString &newCollation)
{
    constexpr int NamedCollations = 40101;
    newCharset.clear();
    newCollation.clear();
    const bool sourceNew = sourceVersion >= NamedCollations;
    const bool targetNew = targetVersion >= NamedCollations;
    // Servers on the same side of the boundary share their names, so 50000 to 80000 copies both
    // unchanged, while 40000 to 50100 turns german1 into latin1 with latin1_german1_ci.
    if (sourceNew == targetNew) {
        newCharset = charset;
        newCollation = collation;
    } else if (targetNew) {
        // The old names are matched exactly; the last row wins.
        for (const TOldCharset &row : OldCharsets)
            if (charset == QStringView(row.OldName)) {
                newCharset = QString::fromUtf16(row.Charset);
                newCollation = QString::fromUtf16(row.Collation);
            }
    } else if (sourceVersion > NamedCollations) {
        // The collation tells the old name best, then an old name spelt like the new one, then
        // any old name of that character set.
        for (const TOldCharset &row : OldCharsets)
            if (charset == QStringView(row.Charset) && collation == QStringView(row.Collation))
                newCharset = QString::fromUtf16(row.OldName);
        // latin1 with latin1_danish_ci has already become danish; latin1 with latin1_bin fits no
        // row's collation and becomes latin1 here.
        if (newCharset.isEmpty())
            for (const TOldCharset &row : OldCharsets)
                if (charset == QStringView(row.OldName))
                    newCharset = QString::fromUtf16(row.OldName);
        // cp850 with cp850_bin reaches this step, since no old name is spelt cp850, and becomes
        // dos. A character set without a row, such as utf8, stays empty.
        if (newCharset.isEmpty())
            for (const TOldCharset &row : OldCharsets)
                if (charset == QStringView(row.Charset))
                    newCharset = QString::fromUtf16(row.OldName);
    }
}

void TCBaseTable::Assign(TCTable &source, bool takeDatabase)
{
    // Has to come first: the key columns are bound below by looking up names in this table's own
    // column list.
    TCTable::Assign(source, takeDatabase);
    // From here on the accessors give what the copy holds instead of reading a table of its name
    // from the server. This holds for a source that is no base table too.
    SkipRead = true;
    auto *base = dynamic_cast<TCBaseTable *>(&source);
    if (!base)
        return;
    Parsed = base->Parsed;
    // An unparsed source hands over no keys or partitions, and the copy counts as unparsed too.
    // For a parsed one the getters below return its lists without reading anything.
    if (Parsed) {
        if (const TCIndices *indices = base->GetIndices())
            Indices->Assign(*indices);
        ForeignKeys->Assign(*base->GetForeignKeys());
        if (const TCPartitions *partitions = base->GetPartitions()) {
            // The constructor makes this list only for a server that partitions, so it may be
            // missing although the source has one.
            if (!Partitions)
                Partitions = std::make_unique<TCPartitions>(this);
            Partitions->Assign(*partitions);
        } else {
            Partitions.reset();
        }
    }
    // The copies would still point into the source, which may go first.
    for (int i = 0; i < Indices->GetCount(); ++i) {
        TCIndex *index = Indices->GetIndex(i);
        index->Indices = Indices.get();
        for (int c = 0; c < index->Columns->GetCount(); ++c) {
            TCIndexColumn *column = index->Columns->GetColumn(c);
            // Bound by name, because the copy has column objects of its own; a name that is no
            // base column here gives null. A key column without a field stays so.
            if (column->Field)
                column->Field = BaseFieldByName(column->Field->Name);
        }
    }
    // Both databases have to be known. Copying from database a to b turns a parent in a into one
    // in b, while a parent in c stays in c.
    const bool otherDatabase = base->Database && Database && base->Database != Database;
    for (int i = 0; i < ForeignKeys->GetCount(); ++i) {
        TCForeignKey *key = ForeignKeys->GetForeignKey(i);
        key->ForeignKeys = ForeignKeys.get();
        // A table that refers to itself must refer to the copy, not back to the source.
        if (key->ParentTable == base)
            key->ParentTable = this;
        // A reference within the source's database follows the copy into its database.
        if (otherDatabase && key->ParentDatabaseName == base->Database->Name) {
            key->ParentDatabaseName = Database->Name;
            key->ParentDatabase = Database;
        }
    }
    if (Partitions) {
        // The list and each partition hold their own pointer to the table, so both are set.
        Partitions->Table = this;
        for (int i = 0; i < Partitions->PartitionObjectCount(); ++i)
            Partitions->GetPartition(i)->Table = this;
    }

    Engine = base->Engine;
    Rows = base->Rows;
    DataSize = base->DataSize;
    IndexSize = base->IndexSize;
    DataFree = base->DataFree;
    RowType = base->RowType;
    AutoIncrement = base->AutoIncrement;
    Created = base->Created;
    Updated = base->Updated;
    Checked = base->Checked;

    const TCConnection *sourceConnection = base->Database ? base->Database->Connection() : nullptr;
    const TCConnection *connection = Database ? Database->Connection() : nullptr;
    // The translation compares two server versions; without a connection on either side the
    // character set and collation are left as they are here.
    if (sourceConnection && connection) {
        QString charset, collation;
        TranslateCharset(sourceConnection->ServerVersion, base->GetDefaultCharset(), base->Collation,
                         connection->ServerVersion, charset, collation);
        // Set through the method so that the code page is looked up on this table's connection and
        // not taken from the source's.
        SetDefaultCharset(charset);
        Collation = collation;
    }

    Comment = base->Comment;
    PackKeys = base->PackKeys;
    // These go with RowType and AutoIncrement above, whose values alone do not tell whether the
    // CREATE text named them.
    RowTypeInText = base->RowTypeInText;
    AutoIncrementInText = base->AutoIncrementInText;
    RawDefinitions = base->RawDefinitions;
    RawOptions = base->RawOptions;
    Temporary = base->Temporary;
}

} // namespace vx
