/*
 * Runs Qt's file and print dialogs for plain settings objects: the caller fills the public fields,
 * calls Execute, and reads the same fields back when it returns true. For files, Execute lets the
 * virtual Prepare set the open or save mode, applies filters and names, and adds an encoding row
 * if a list was set; the chosen text ends up in Encoding. A table of code pages, cut down to those
 * CodePage knows, turns such a text into a number and back. For printing, the fields go into the
 * printer before the dialog and are read from it afterwards.
 */
#include "settings/forms/Dialogs_Ext.h"

#include "access/CodePage.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>

namespace vx {

using namespace Qt::StringLiterals;

// ---- encodings --------------------------------------------------------------------------------

namespace {

// The description doubles as the key in EncodingToCodePage, so it must stay unique in the table
// and free of "|", which separates the entries in EncodingDescriptions.
struct CodePageName {
    unsigned codePage;
    const char16_t *description;
};

// The descriptions users know from other programs, for the code pages we can convert.
constexpr CodePageName kCodePageNames[] = {
    {437, u"OEM United States"},
    {850, u"Western European (DOS)"},
    {852, u"Central European (DOS)"},
    {866, u"Cyrillic (DOS)"},
    {874, u"Thai (Windows)"},
    {932, u"Japanese (Shift-JIS)"},
    {936, u"Chinese Simplified (GB2312)"},
    {949, u"Korean"},
    {950, u"Chinese Traditional (Big5)"},
    {1200, u"Unicode"},
    {1201, u"Unicode (Big-Endian)"},
    {1250, u"Central European (Windows)"},
    {1251, u"Cyrillic (Windows)"},
    {1252, u"Western European (Windows)"},
    {1253, u"Greek (Windows)"},
    {1254, u"Turkish (Windows)"},
    {1255, u"Hebrew (Windows)"},
    {1256, u"Arabic (Windows)"},
    {1257, u"Baltic (Windows)"},
    {1258, u"Vietnamese (Windows)"},
    {10000, u"Western European (Mac)"},
    {10029, u"Central European (Mac)"},
    {12000, u"Unicode (UTF-32)"},
    {12001, u"Unicode (UTF-32 Big-Endian)"},
    {20127, u"US-ASCII"},
    {20866, u"Cyrillic (KOI8-R)"},
    {20932, u"Japanese (JIS 0208-1990 and 0212-1990)"},
    {21866, u"Cyrillic (KOI8-U)"},
    {28591, u"Western European (ISO)"},
    {28592, u"Central European (ISO)"},
    {28597, u"Greek (ISO)"},
    {28598, u"Hebrew (ISO-Visual)"},
    {28599, u"Turkish (ISO)"},
    {28603, u"Estonian (ISO)"},
    {51932, u"Japanese (EUC)"},
    {65000, u"Unicode (UTF-7)"},
    {65001, u"Unicode (UTF-8)"},
};

// In the order a list of code page numbers as texts sorts in ("1200" before "437").
QList<CodePageName> KnownCodePages()
{
    QList<CodePageName> result;
    for (const CodePageName &entry : kCodePageNames) {
        if (CodePage::IsKnown(entry.codePage))
            result.append(entry);
    }
    std::sort(result.begin(), result.end(), [](const CodePageName &a, const CodePageName &b) {
        return QString::number(a.codePage) < QString::number(b.codePage);
    });
    return result;
}

} // namespace

QString EncodingDescriptions()
{
    QStringList descriptions;
    for (const CodePageName &entry : KnownCodePages())
        descriptions.append(QString::fromUtf16(entry.description));
    return descriptions.join(u'|');
}

unsigned EncodingToCodePage(const QString &description)
{
    // No table entry has code page 0, so 0 is free to mean that nothing matched. A listed
    // description whose code page CodePage::IsKnown rejects gives 0 as well.
    unsigned result = 0;
    for (const CodePageName &entry : KnownCodePages()) {
        if (description == QStringView(entry.description))
            result = entry.codePage;
    }
    return result;
}

QString CodePageToEncoding(unsigned codePage)
{
    for (const CodePageName &entry : KnownCodePages()) {
        if (entry.codePage == codePage)
            return QString::fromUtf16(entry.description);
    }
    return {};
}

// ---- file dialogs -----------------------------------------------------------------------------

namespace {

// "description|*.a;*.b|..." as Qt's "description (*.a *.b)" filters. A description that
// already ends in its patterns ("CSV document (*.csv)") gets them once, in Qt's notation.
QStringList NameFilters(const QString &filter)
{
    // Only a closing group in parentheses that holds a "*" is cut: "CSV document (*.csv)" becomes
    // "CSV document", while "Text (ANSI)" stays whole.
    static const QRegularExpression shownPatterns(u"\\s*\\([^()]*\\*[^()]*\\)\\s*$"_s);
    QStringList result;
    const QStringList parts = filter.split(u'|');
    // Parts are taken in pairs, and a last part without a partner is dropped. An empty filter
    // splits into one empty part, so the result is empty and Execute sets no filters.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        description.remove(shownPatterns);
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        // Both texts go into one arg call, so a "%2" inside the description is not replaced in
        // turn.
        result.append(u"%1 (%2)"_s.arg(description, patterns.simplified()));
    }
    return result;
}

} // namespace

void TOpenDialog_Ext::SetEncodings(const QString &encodings)
{
    encodings_ = encodings;
    // The old choice need not be in the new list, so a caller who wants an entry preselected must
    // set Encoding after this call.
    Encoding.clear();
}

void TOpenDialog_Ext::Prepare(QFileDialog &dialog)
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(AllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
}

// AnyFile lets the user name a file that does not exist yet; AllowMultiSelect has no effect here.
void TSaveDialog_Ext::Prepare(QFileDialog &dialog)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
}

// Relies on the inside of Qt's widget dialog: its grid layout and the object names fileTypeLabel
// and fileTypeCombo. Without the grid no list is made, encodingList_ stays null and Execute leaves
// Encoding alone. Without the label or the combo box the row is still added, only not matched to
// them.
void TOpenDialog_Ext::AddEncodingChoice(QFileDialog &dialog)
{
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    auto *typeLabel = dialog.findChild<QLabel *>(u"fileTypeLabel"_s);
    auto *typeList = dialog.findChild<QComboBox *>(u"fileTypeCombo"_s);
    if (!grid)
        return;

    auto *label = new QLabel(EncodingLabel, &dialog);
    label->setObjectName(u"EncodingLabel"_s);
    auto *list = new QComboBox(&dialog);
    list->setObjectName(u"EncodingList"_s);
    list->setEditable(false);
    label->setBuddy(list);
    if (typeLabel)
        label->setFont(typeLabel->font());
    if (typeList) {
        list->setFont(typeList->font());
        list->setSizePolicy(typeList->sizePolicy());
    }

    QStringList entries = encodings_.split(u'|', Qt::SkipEmptyParts);
    std::sort(entries.begin(), entries.end(),
              [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    list->addItems(entries);
    // Filling an empty combo box selects its first entry. An Encoding that is not in the list
    // gives -1, which clears that selection, and OK without a choice then leaves Encoding empty.
    list->setCurrentIndex(int(entries.indexOf(Encoding)));

    // One row below the file type, in the same columns.
    int row = grid->rowCount();
    int column = 0;
    if (typeLabel) {
        int rowSpan = 0, columnSpan = 0;
        // Only the column is wanted from here; the label's own row is replaced at once by the
        // first row below the grid.
        grid->getItemPosition(grid->indexOf(typeLabel), &row, &column, &rowSpan, &columnSpan);
        row = grid->rowCount();
    }
    grid->addWidget(label, row, column);
    grid->addWidget(list, row, column + 1);
    if (typeList)
        QWidget::setTabOrder(typeList, list);
    // The dialog owns the list; this pointer only lets Execute read the choice while the dialog
    // exists.
    encodingList_ = list;
}

bool TOpenDialog_Ext::Execute()
{
    QFileDialog dialog(owner_.data(), Title, InitialDir);
    dialog.setObjectName(u"FileDialog"_s);
    // The platform's own dialogs cannot take the encoding list.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    Prepare(dialog);
    const QStringList filters = NameFilters(Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1, so 2 picks filters[1]; a value outside the list, such as 0,
        // falls back to the first filter. constFirst is evaluated either way, hence the check for
        // an empty list.
        dialog.selectNameFilter(filters.value(FilterIndex - 1, filters.constFirst()));
    }
    if (!DefaultExt.isEmpty())
        dialog.setDefaultSuffix(DefaultExt);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    encodingList_ = nullptr;
    if (!encodings_.isEmpty())
        AddEncodingChoice(dialog);

    // The public fields are written only after this test, so a cancelled dialog leaves them as the
    // caller set them.
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (accepted) {
        Files = dialog.selectedFiles();
        FileName = Files.constFirst();
        if (!filters.isEmpty())
            FilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
        if (encodingList_)
            Encoding = encodingList_->currentText();
    }
    encodingList_ = nullptr;
    return accepted;
}

// ---- print dialog -------------------------------------------------------------------------------

std::pair<int, int> TPrintDialog_Ext::GetPageRange(int index) const
{
    // The bound is the size of the array, not pageRangeCount_: with three ranges taken, index 3
    // still answers (0, 0), while -1 and 256 throw.
    if (index < 0 || index >= kMaxPageRanges)
        throw ERangeError(u"Property %1 out of range"_s.arg(u"Index"_s));
    return pageRanges_[size_t(index)];
}

void TPrintDialog_Ext::TakePageRanges(const QPrinter &printer)
{
    // Cleared first, so ranges of an earlier call do not linger behind a shorter list.
    pageRanges_.fill({0, 0});
    const QList<QPageRanges::Range> ranges = printer.pageRanges().toRangeList();
    // Ranges 1-3, 5 and 8-9 give a count of 3 and the pairs (1, 3), (5, 5), (8, 9); FromPage and
    // ToPage then become 1 and 3. Ranges after the 256th are dropped.
    pageRangeCount_ = int(qMin<qsizetype>(ranges.size(), kMaxPageRanges));
    for (int i = 0; i < pageRangeCount_; ++i)
        pageRanges_[size_t(i)] = {ranges[i].from, ranges[i].to};
    if (pageRangeCount_ > 0) {
        FromPage = pageRanges_[0].first;
        ToPage = pageRanges_[0].second;
    }
}

bool TPrintDialog_Ext::Execute(QPrinter &printer)
{
    QPrintDialog dialog(&printer, owner_.data());
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintCollateCopies |
                                                       QAbstractPrintDialog::PrintShowPageSize;
    if (AllowPageNums)
        options |= QAbstractPrintDialog::PrintPageRange;
    if (AllowSelection)
        options |= QAbstractPrintDialog::PrintSelection;
    if (AllowPrintToFile)
        options |= QAbstractPrintDialog::PrintToFile;
    dialog.setOptions(options);
    // With the default of 0 for both pages no limits are set.
    if (MaxPage >= MinPage && MaxPage > 0)
        dialog.setMinMax(MinPage, MaxPage);
    if (FromPage > 0 && ToPage >= FromPage)
        printer.setFromTo(FromPage, ToPage);
    printer.setCopyCount(Copies);
    printer.setCollateCopies(Collate);
    printer.setPrintRange(PrintRange == TPrintRange::prSelection  ? QPrinter::Selection
                          : PrintRange == TPrintRange::prPageNums ? QPrinter::PageRange
                                                                  : QPrinter::AllPages);
    if (dialog.exec() != QDialog::Accepted)
        return false;

    TakePageRanges(printer);
    Collate = printer.collateCopies();
    PrintToFile = !printer.outputFileName().isEmpty();
    // Any range of the printer other than a selection or page numbers reads back as prAllPages.
    PrintRange = printer.printRange() == QPrinter::Selection   ? TPrintRange::prSelection
                 : printer.printRange() == QPrinter::PageRange ? TPrintRange::prPageNums
                                                               : TPrintRange::prAllPages;
    Copies = printer.copyCount();
    return true;
}

} // namespace vx
