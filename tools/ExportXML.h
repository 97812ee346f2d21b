#pragma once

// Rows as an XML document: <mysql>, one <database> per database, one <table> per table or grid,
// one <row> per record and one <field> per column.

#include "tools/ExportUML.h"

namespace vx {

class TTExportXML : public TTExportUML {
public:
    TTExportXML(TCConnection &connection, unsigned int codePage, const QString &fileName);

    // &, <, >, " and ' as entities; TAB, LF and CR as character references; the other
    // characters XML 1.0 does not allow (the controls below 32, unpaired surrogates, U+FFFE
    // and U+FFFF) become U+FFFD, so the document always parses.
    static QString Escape(const QString &text);

protected:
    void DatabaseFooter(TDataSet *dataSet, TTExportObject *object, QString &text) override;
    void DatabaseHeader(TDataSet *dataSet, TTExportObject *object, QString &text) override;
    void FileFooter(QString &text) override;
    void FileHeader(QString &text) override;
    void TableFooter(TDataSet *dataSet, TTExportObject *object, QString &text) override;
    void TableHeader(TDataSet *dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                     QString &text) override;
    void TableRecord(TDataSet &dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                     QString &text) override;

private:
    // The escaped column names of the current table or grid, in field order; empty: unknown.
    QStringList names_;
};

} // namespace vx
