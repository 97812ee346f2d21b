#pragma once

// An HTML 4.01 Strict document with an embedded style sheet: per database a title, per table
// its structure (keys, fields, foreign keys) and its rows as a table. Printing goes through it
// too. The library has no GUI: the font's name and pixel height and the width of a text in
// that font are given by the caller (the defaults need no screen).

#include "tools/ExportUML.h"

#include <QDateTime>

#include <functional>

namespace vx {

class TTExportHTML : public TTExportUML {
public:
    // Defaults from the session's preferences, where the connection has a session: the grid font,
    // the language texts and the version text.
    TTExportHTML(TCConnection &connection, unsigned int codePage, const QString &fileName);

    // The width in pixels of a text in the font; the default takes a fixed average letter width.
    std::function<int(const QString &text)> TextWidth;
    QString FontName;
    // Negative: minus the font's pixel size.
    int FontHeight = -13;
    // The language text of a number.
    std::function<QString(int number)> Texts;
    // After the product name in the generator line.
    QString VersionText;
    // The export's date, for the document's date line.
    std::function<QDateTime()> CurrentDateTime;

    bool BlobContent = false;
    bool IndexBackground = false;
    bool MemoContent = false;
    bool NullText = true;
    bool RowBackground = true;

    // & " < > as entities, CR dropped, LF as <br> and a line break, then every character below
    // 32 (the inserted line break too) as a character reference.
    static QString Escape(const QString &text);

protected:
    void DatabaseHeader(TDataSet *dataSet, TTExportObject *object, QString &text) override;
    void FileFooter(QString &text) override;
    void FileHeader(QString &text) override;
    void TableFooter(TDataSet *dataSet, TTExportObject *object, QString &text) override;
    void TableHeader(TDataSet *dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                     QString &text) override;
    void TableRecord(TDataSet &dataSet, const std::vector<TField *> &fields, TTExportObject *object,
                     QString &text) override;

private:
    // The language text; with stripHotkey its accelerator "&" is dropped.
    QString Text(int number, bool stripHotkey = false) const;
    void StructureTables(TTExportObject &object, const QString &name, QString &text);

    // Where each exported field stands in the current result's keys.
    std::vector<bool> primary_, unique_;
};

} // namespace vx
