#pragma once

// File dialogs with a choice of text encoding, and a print dialog that keeps every page range
// the user gave.

#include "access/Errors.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>

class QComboBox;
class QFileDialog;
class QPrinter;
class QWidget;

namespace vx {

class ERangeError : public EVxError {
public:
    explicit ERangeError(const QString &message) : EVxError(message) {}
};

// The descriptions of every code page the program can convert, joined by "|".
QString EncodingDescriptions();
// The code page of a description (compared with case); 0 when none has it.
unsigned EncodingToCodePage(const QString &description);
// The description of a code page; empty when there is none.
QString CodePageToEncoding(unsigned codePage);

class TOpenDialog_Ext {
public:
    explicit TOpenDialog_Ext(QWidget *owner = nullptr) : owner_(owner) {}
    virtual ~TOpenDialog_Ext() = default;
    TOpenDialog_Ext(const TOpenDialog_Ext &) = delete;
    TOpenDialog_Ext &operator=(const TOpenDialog_Ext &) = delete;

    // True on OK; FileName (and Files) and, when a choice was offered, Encoding are then the
    // user's.
    virtual bool Execute();

    QString Title;
    // "description|pattern|description|pattern...", patterns separated by ";".
    QString Filter;
    int FilterIndex = 1; // 1-based
    QString DefaultExt;
    QString InitialDir;
    QString FileName;
    QStringList Files;
    bool AllowMultiSelect = false;

    QString Encodings() const { return encodings_; }
    // Keeps the list ("|"-separated; empty offers no choice) and empties Encoding.
    void SetEncodings(const QString &encodings);
    QString Encoding;
    QString EncodingLabel = QStringLiteral("&Encoding:");

protected:
    virtual void Prepare(QFileDialog &dialog);

private:
    void AddEncodingChoice(QFileDialog &dialog);

    QPointer<QWidget> owner_;
    QString encodings_;
    QPointer<QComboBox> encodingList_;
};

class TSaveDialog_Ext : public TOpenDialog_Ext {
public:
    using TOpenDialog_Ext::TOpenDialog_Ext;

protected:
    void Prepare(QFileDialog &dialog) override;
};

enum class TPrintRange { prAllPages, prSelection, prPageNums };

class TPrintDialog_Ext {
public:
    static constexpr int kMaxPageRanges = 256;

    explicit TPrintDialog_Ext(QWidget *owner = nullptr) : owner_(owner) {}
    virtual ~TPrintDialog_Ext() = default;

    // True when the user chose to print; the printer then carries the choices.
    virtual bool Execute(QPrinter &printer);

    // (from-page, to-page) of a range; ERangeError beyond the last one.
    std::pair<int, int> GetPageRange(int index) const;
    int PageRangeCount() const { return pageRangeCount_; }
    // Takes the printer's page ranges (at most kMaxPageRanges) into the dialog.
    void TakePageRanges(const QPrinter &printer);

    int FromPage = 0, ToPage = 0, MinPage = 0, MaxPage = 0;
    int Copies = 1;
    bool Collate = false;
    bool PrintToFile = false;
    TPrintRange PrintRange = TPrintRange::prAllPages;
    bool AllowPageNums = false;
    bool AllowSelection = false;
    bool AllowPrintToFile = false;

private:
    QPointer<QWidget> owner_;
    std::array<std::pair<int, int>, kMaxPageRanges> pageRanges_{};
    int pageRangeCount_ = 0;
};

} // namespace vx
