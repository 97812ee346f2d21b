/*
 * Reads a PARTITION BY clause into fields and partition objects and writes it back as text. Read
 * takes the clause apart as far as the model allows; at the first part it cannot hold, it drops
 * the partitions read so far and keeps the whole clause in Raw. Definition returns a filled Raw
 * unchanged, and AddPartition and DeletePartition raise while it is set, so that the objects and
 * the text cannot drift apart. The list owns its partitions: pointers to them end with
 * DeletePartition, Clear, Assign or Read.
 */
#include "model/Partitions.h"

#include "access/Errors.h"

#include <QStringList>

namespace vx {

namespace {

// The value behind an option word, after an optional "=".
QString OptionValue(TSQLCursor &text)
{
    text.SkipChar(u'=');
    return ReadValue(text);
}

} // namespace

TCPartitions::~TCPartitions() = default;

void TCPartitions::RefuseRaw() const
{
    if (!Raw.isEmpty())
        throw EDatabaseError(
            QStringLiteral("This partitioning can only be kept as it is, not edited: %1").arg(Raw.simplified()));
}

TCPartition *TCPartitions::AddPartition(const TCPartition &partition)
{
    RefuseRaw();
    // Each partition is an object of its own on the heap, so the pointer returned stays valid when
    // the vector grows.
    partitions_.push_back(std::make_unique<TCPartition>(Table));
    partitions_.back()->Assign(partition);
    return partitions_.back().get();
}

void TCPartitions::Assign(const TCPartitions &source)
{
    if (source.Table)
        Table = source.Table;
    Clear();
    Expression = source.Expression;
    PartitionsNumber = source.PartitionsNumber;
    Linear = source.Linear;
    PartitionType = source.PartitionType;
    for (const auto &partition : source.partitions_)
        AddPartition(*partition);
    // Raw comes last: AddPartition would raise if it were filled before the loop.
    Raw = source.Raw;
}

void TCPartitions::Clear()
{
    Expression.clear();
    PartitionsNumber = -1;
    Linear = false;
    PartitionType = ptUnknown;
    Raw.clear();
    partitions_.clear();
}

void TCPartitions::DeletePartition(TCPartition *partition)
{
    RefuseRaw();
    // Found by name, not by address: a copy of a partition removes the list's own one of that
    // name. A name that is absent changes nothing.
    const int i = IndexOf(partition);
    if (i >= 0)
        partitions_.erase(partitions_.begin() + i);
}

int TCPartitions::IndexOf(const TCPartition *partition) const
{
    if (!partition)
        return -1;
    for (int i = int(partitions_.size()) - 1; i >= 0; --i)
        if (partitions_[size_t(i)]->Name == partition->Name)
            return i;
    return -1;
}

void TCPartitions::Read(TSQLCursor &text)
{
    // Cleared before the keyword is looked for, so a text without the clause leaves the table
    // unpartitioned.
    Clear();
    text.Trim();
    // Kept so that keepRaw can take the clause from its first word, however far the cursor has
    // moved by then.
    const qsizetype start = text.Pos;
    if (!text.SkipKeyword(u"PARTITION BY"))
        return;
    // PartitionType keeps what was read. It may be ptUnknown, which is why IsPartitioned looks at
    // Raw as well.
    auto keepRaw = [&] {
        // What the model does not take apart stays whole, to the end of the definition.
        partitions_.clear();
        Expression.clear();
        PartitionsNumber = -1;
        Linear = false;
        Raw = text.Text().mid(start).trimmed();
        // Read inside a version comment: its end is no part of the clause.
        if (text.OpenComments() > 0 && Raw.endsWith(QLatin1String("*/")))
            Raw = Raw.chopped(2).trimmed();
        // The cursor goes to the end because Raw has taken all the rest; nothing is left for the
        // caller to read.
        text.Pos = text.Text().size();
    };
    Linear = text.SkipKeyword(u"LINEAR");
    PartitionType = StrToPartitionType(ReadWord(text));
    if (PartitionType == ptUnknown || text.SkipKeyword(u"COLUMNS") || text.SkipKeyword(u"ALGORITHM"))
        return keepRaw();
    // HASH (id) PARTITIONS 4 gives the Expression id and the PartitionsNumber 4; Definition puts
    // the parentheses back.
    if (text.Peek() == u'(')
        Expression = ReadValue(text).trimmed();
    text.Trim();
    if (text.SkipKeyword(u"PARTITIONS"))
        PartitionsNumber = StrToInt(ReadValue(text));
    text.Trim();
    if (text.StartsWith(u"SUBPARTITION"))
        return keepRaw();
    // Without a list in parentheses the clause ends here, as with a plain PARTITIONS number.
    if (text.Peek() != u'(')
        return;
    text.Advance();
    text.Trim();
    while (!text.AtEnd() && text.Peek() != u')') {
        TCPartition partition(Table);
        // Takes the clauses of one partition in whatever order they come, up to the comma or the
        // parenthesis that ends it.
        while (!text.AtEnd() && text.Peek() != u',' && text.Peek() != u')') {
            const qsizetype before = text.Pos;
            if (text.SkipKeyword(u"PARTITION")) {
                partition.Name = ReadIdentifier(text);
                partition.OriginalName = partition.Name;
            } else if (text.SkipKeyword(u"VALUES")) {
                if (text.SkipKeyword(u"LESS THAN") || text.SkipKeyword(u"IN"))
                    partition.ValuesExpr = ReadValue(text);
            } else if (PartitionType == ptList && text.SkipKeyword(u"DEFAULT")) {
                partition.ValuesExpr = QStringLiteral("DEFAULT");
            } else if (text.SkipKeyword(u"STORAGE ENGINE") || text.SkipKeyword(u"ENGINE")) {
                partition.Engine = OptionValue(text);
            } else if (text.SkipKeyword(u"COMMENT")) {
                // The literal is read raw so that StringLiteralValue can undo its quoting;
                // OptionsText quotes the comment again.
                text.SkipChar(u'=');
                partition.Comment = StringLiteralValue(ReadRawValue(text));
            } else if (text.SkipKeyword(u"MAX_ROWS")) {
                partition.MaxRows = OptionValue(text).toLongLong();
            } else if (text.SkipKeyword(u"MIN_ROWS")) {
                partition.MinRows = OptionValue(text).toLongLong();
            } else if (text.StartsWith(u"SUBPARTITION") || text.Peek() == u'(') {
                return keepRaw();
            } else {
                // An option the model holds nothing for: kept as written.
                const qsizetype from = text.Pos;
                // The option's name may have several words: DATA DIRECTORY = '/d1' is read up to
                // the "=", then with its value, and goes into Extra for OptionsText to write back.
                ReadWord(text);
                while (!text.AtEnd() && text.Peek() != u'=' && text.Peek() != u',' && text.Peek() != u')') {
                    const qsizetype word = text.Pos;
                    ReadWord(text);
                    // No word at the cursor: without this the loop would never end.
                    if (text.Pos == word)
                        break;
                }
                if (text.SkipChar(u'='))
                    ReadRawValue(text);
                const QString option = text.Text().mid(from, text.Pos - from).trimmed();
                partition.Extra += (partition.Extra.isEmpty() ? QString() : QStringLiteral(" ")) + option;
            }
            text.Trim();
            // No branch moved the cursor, so another round would read the same place forever; the
            // clause is kept as text instead.
            if (text.Pos == before)
                return keepRaw();
        }
        // The local object is copied into the list. Raw is still empty at this point, so nothing
        // is refused.
        AddPartition(partition);
        text.SkipChar(u',');
    }
    text.Advance();
    text.Trim();
}

QString TCPartitions::Definition() const
{
    if (!Raw.isEmpty())
        return Raw;
    if (PartitionType == ptUnknown)
        return {};
    QString s = QStringLiteral("PARTITION BY ") + (Linear ? QStringLiteral("LINEAR ") : QString())
        + PartitionTypeToStr(PartitionType) + QStringLiteral(" (") + Expression + u')';
    // The number is written only when no partitions are listed; otherwise the list itself gives
    // the count.
    if (PartitionsNumber >= 0 && partitions_.empty())
        s += QStringLiteral(" PARTITIONS ") + QString::number(PartitionsNumber);
    if (!partitions_.empty()) {
        QStringList parts;
        for (const auto &partition : partitions_) {
            QString part = partition->DBTypeStr();
            if (part.isEmpty()) {
                // HASH and KEY partitions named one by one: the same definition without VALUES.
                part = QStringLiteral("PARTITION ") + partition->NameText().trimmed() + partition->OptionsText();
            }
            parts.append(part);
        }
        s += QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + u')';
    }
    return s;
}

} // namespace vx
