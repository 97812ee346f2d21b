#pragma once

// Loads a CSV or text file into one table, record by record: INSERT statements in batches, or
// one LOAD DATA of a temporary file that holds the records as this reader split them, so both
// paths give the same rows. An unquoted NULL and \N are NULL, a quoted "NULL" is text, a quoted
// empty value is the empty text; each
// target field names the source column it takes, so an unmapped column shifts nothing.

#include "access/CSVUtils.h"
#include "tools/ImportFile.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace vx {

class TCField;
class TCTable;

class TTImportCSV : public TTImportFile {
public:
    // The table's database is selected; its connection is imported into. CodePage: the file's
    // encoding; 0 and 65001 are UTF-8.
    TTImportCSV(const QString &fileName, bool loadDataFile, TCTable &table, unsigned int codePage);
    ~TTImportCSV() override;

    // A destination field and the source column (0-based) whose values it takes.
    struct TTarget {
        TCField *Field = nullptr;
        int Column = 0;
    };

    const bool LoadDataFile;
    TCTable &Table;
    QString Escaper = QStringLiteral("\\\"");
    std::vector<TTarget> Fields;
    // The first record holds column names and is not imported.
    bool Headline = false;
    QString RecordTerminator = QStringLiteral("\r\n");
    // Empty: values are not quoted.
    QString Quoter = QStringLiteral("'");
    QString Delimiter = QStringLiteral(";");
    // REPLACE instead of INSERT.
    bool UpdateData = false;

    // Field I takes source column I.
    void AddField(TCField *field) { Fields.push_back({field, int(Fields.size())}); }

    void Execute() override;

protected:
    void ToolsItem(TToolsItem &item) override;

private:
    // The value of each target field of a split record; nullopt is NULL.
    // A split record: its values and the value of each target field (none: NULL), as views
    // into the record or the store.
    struct TSplit {
        std::vector<TCSVValue> Values;
        std::vector<QString> Store;
        std::vector<std::optional<QStringView>> Targets;
    };
    void Split(QStringView record, TSplit &split) const;
    // The next record of the file, valid until the next call; false when the file is done.
    // A record ends at the terminator outside quotes: a quoted value may hold line breaks.
    // A record the file holds malformed (a line break under another terminator, a quote left
    // open at the end) is reported with its place and never imported.
    bool NextRecord(QStringView &record);
    // The next record that holds data: past the headline (First: none read yet) and blank lines.
    bool NextDataRecord(bool &first, QStringView &record);
    // Where the next record ends in the pending text; -1 when more text is needed.
    qsizetype RecordEnd(QStringView pending);

    // The scan of the pending record, resumed after more text was read; the first fault found
    // in it and where.
    struct TScan {
        qsizetype Position = 0;
        bool ValueStart = true;
        bool InQuote = false;
        qsizetype QuoteAt = 0;
        const char *Fault = nullptr;
        qsizetype FaultAt = -1;
    };
    TScan scan_;
    void ExecuteInserts(const QString &columns);
    void ExecuteLoadData(const QString &columns);
};

} // namespace vx
