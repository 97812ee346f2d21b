#pragma once

// Rows as delimited (or fixed-width) text: one file for a single table or grid, or one file
// per table, optionally in a folder per database below the chosen folder.

#include "tools/Export.h"

#include <QLocale>
#include <QSet>
#include <QStringList>

namespace vx {

class TCField;

class TTExportCSV : public TTExport {
public:
    // Creates no file: each table header creates its own.
    TTExportCSV(TCConnection &connection, unsigned int codePage, const QString &fileName);

    bool FolderPerDatabase = false;
    bool FilePerTable = false;
    QString Escaper = QStringLiteral("\\");
    // Captions of the headline in place of the field names.
    QStringList DestinationFields;
    // The table's fields to export, in this order; empty: all.
    std::vector<TCField *> Fields;
    bool FixedWidth = false;
    QString Quoter = QStringLiteral("\"");
    QString Delimiter;
    bool QuoteStrings = true;
    bool QuoteAll = false;

    // The list separator of a locale: ";" where numbers use a decimal comma, else ",".
    static QString ListSeparator(const QLocale &locale = QLocale());
    // A name of the server as one file or folder name: no separators, no control characters,
    // never "." or "..".
    static QString SafeFileName(const QString &name);

    QString CSVEscape(const QString &value) const;

protected:
    QString SelectColumns(TTExportObject &object) override;
    void TableHeader(TDataSet *dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                     QString &text) override;
    void TableRecord(TDataSet &dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                     QString &text) override;

private:
    void AppendEscaped(const QString &value, QString &text) const;
    void AppendValue(const TField &field, QString &text) const;
    QString TablePath(const TTExportObject &object);
    QSet<QString> usedPaths_;
};

} // namespace vx
