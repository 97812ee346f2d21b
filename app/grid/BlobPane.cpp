/*
 * Shows one field's value as text, RTF, XML, a picture or hex bytes, and lets the text and hex
 * tabs change it. SetField writes pending edits to the old field, chooses the tabs from the new
 * field's kind and first bytes, and lets TabShown load only the tab in front. The first change in
 * an editor puts the dataset into edit state, and WriteBack stores the value when the focus leaves
 * or the field changes. The modified flags of the two editors decide what is written, and loading_
 * keeps the pane's own filling from counting as typing.
 */
#include "app/grid/BlobPane.h"

#include "access/MySQLDataSet.h"
#include "access/MySQLFields.h"
#include "app/grid/HexView.h"
#include "app/grid/RTFReader.h"
#include "app/grid/XMLTreeReader.h"
#include "settings/forms/StdCtrls_Ext.h"

#include <QBuffer>
#include <QEvent>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The editor holds plain "\n" only, so LoadText keeps this result for WriteBack to restore.
// "a\r\nb\nc" gives "\r\n", "a\rb" gives "\r", and a text without a break gives "\n".
QString FirstLineBreak(const QString &text)
{
    const qsizetype at = text.indexOf(QRegularExpression(u"[\r\n]"_s));
    if (at < 0)
        return u"\n"_s;
    if (text[at] == u'\n')
        return u"\n"_s;
    return at + 1 < text.size() && text[at + 1] == u'\n' ? u"\r\n"_s : u"\r"_s;
}

} // namespace

// The tabs must be added in the order of TTab, whose values serve as tab indexes throughout. The
// allocation limit counts megabytes and holds for the whole process.
TBlobPane::TBlobPane(QWidget *parent) : QWidget(parent)
{
    // Qt's own limit refuses a picture of 50 megapixels.
    QImageReader::setAllocationLimit(int(PictureLimit / (1024 * 1024)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(u"FBlob"_s);
    tabs_->setDocumentMode(true);
    layout->addWidget(tabs_);

    // Ins switches its insert mode.
    text_ = new TMemo_Ext(tabs_);
    text_->setObjectName(u"FText"_s);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setTabChangesFocus(false);
    text_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the menu position in viewport coordinates, hence the mapping through
    // the viewport; the image label below maps through itself.
    connect(text_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { Q_EMIT TextMenuRequested(text_->viewport()->mapToGlobal(at)); });
    tabs_->addTab(text_, tr("Text"));

    rtf_ = new QTextEdit(tabs_);
    rtf_->setObjectName(u"FRTF"_s);
    rtf_->setFrameShape(QFrame::NoFrame);
    rtf_->setReadOnly(true);
    rtf_->setLineWrapMode(QTextEdit::NoWrap);
    tabs_->addTab(rtf_, u"RTF"_s);

    xml_ = new QWidget(tabs_);
    xml_->setObjectName(u"TSXML"_s);
    auto *xmlLayout = new QVBoxLayout(xml_);
    xmlLayout->setContentsMargins(0, 0, 0, 0);
    xmlError_ = new QLabel(xml_);
    xmlError_->setObjectName(u"FXMLError"_s);
    xmlError_->setWordWrap(true);
    xmlLayout->addWidget(xmlError_);
    xmlTree_ = new QTreeWidget(xml_);
    xmlTree_->setObjectName(u"FXML"_s);
    xmlTree_->setHeaderHidden(true);
    xmlTree_->setColumnCount(2);
    xmlTree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    xmlTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    xmlLayout->addWidget(xmlTree_);
    xmlSource_ = new QPlainTextEdit(xml_);
    xmlSource_->setObjectName(u"FXMLSource"_s);
    xmlSource_->setReadOnly(true);
    xmlLayout->addWidget(xmlSource_);
    tabs_->addTab(xml_, u"XML"_s);

    image_ = new QLabel(tabs_);
    image_->setObjectName(u"FImage"_s);
    image_->setAlignment(Qt::AlignCenter);
    // A label showing a pixmap otherwise asks for the pixmap's size as its minimum, and the pane
    // could not shrink below the picture.
    image_->setMinimumSize(1, 1);
    image_->installEventFilter(this);
    image_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(image_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { Q_EMIT TextMenuRequested(image_->mapToGlobal(at)); });
    tabs_->addTab(image_, tr("Image"));

    hex_ = new THexView(tabs_);
    hex_->setObjectName(u"FHexEditor"_s);
    hex_->setFrameShape(QFrame::NoFrame);
    tabs_->addTab(hex_, tr("Hex Editor"));

    text_->installEventFilter(this);
    hex_->installEventFilter(this);
    rtf_->installEventFilter(this);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { TabShown(index); });
    // The signal comes only when the flag flips, so the first change starts the edit and later
    // keys do not. The flag must be reset after each write for the next change to be noticed.
    connect(text_, &QPlainTextEdit::modificationChanged, this, [this](bool modified) {
        if (modified && !loading_)
            StartEdit();
    });
    connect(hex_, &THexView::Changed, this, [this] {
        if (!loading_)
            StartEdit();
    });
}

bool TBlobPane::IsBlobKind(const TField &field)
{
    return IsBlobField(field) || IsBitField(field) || IsGeometryField(field);
}

// Ten bytes are enough to tell the format: "GIF" at offset 0, "PNG" at 1 or "JFIF" at 6. A shorter
// or different head gives an empty result, which callers read as no picture.
QByteArray TBlobPane::PictureFormat(QByteArrayView head)
{
    if (head.size() >= 4 && head.first(3) == "GIF")
        return "gif";
    if (head.size() >= 10 && head.sliced(6, 4) == "JFIF")
        return "jpeg";
    if (head.size() >= 4 && head.sliced(1, 3) == "PNG")
        return "png";
    return {};
}

// The view points into the dataset's own storage, so it must not be kept beyond the call that uses
// it. Without a field or with an inactive dataset there is nullopt.
std::optional<QByteArrayView> TBlobPane::ValueView() const
{
    if (!field_ || !fieldOwner_ || field_->DataSet().State() == dsInactive)
        return std::nullopt;
    return field_->BytesView();
}

// NULL and an empty string both come out empty, so the text tab shows them alike.
QString TBlobPane::TextValue() const
{
    return field_ && fieldOwner_ && !field_->IsNull() ? field_->AsString() : QString();
}

bool TBlobPane::Editable() const
{
    if (!field_ || !fieldOwner_ || field_->ReadOnly)
        return false;
    auto *dataSet = qobject_cast<TMySQLDataSet *>(&field_->DataSet());
    return dataSet && dataSet->CanModify();
}

// Only a browsing dataset is switched; one already editing or inserting stays as it is. The call
// may leave the state unchanged, which is why WriteBack checks it afterwards.
void TBlobPane::StartEdit()
{
    auto *dataSet = field_ && fieldOwner_ ? qobject_cast<TMySQLDataSet *>(&field_->DataSet()) : nullptr;
    if (dataSet && Editable() && dataSet->State() == dsBrowse)
        dataSet->Edit();
}

void TBlobPane::SetField(TMySQLField *field, bool wasHidden)
{
    // The same column again while its value is being typed (a row change posts, which writes
    // the edit back first): the editors stay as they are.
    if (field && field == field_ && fieldOwner_ && (text_->document()->isModified() || hex_->Modified()))
        return;
    // Must come before field_ changes, as the edits belong to the old field.
    WriteBack();
    field_ = field;
    fieldOwner_ = field ? &field->DataSet() : nullptr;
    picture_ = QImage();
    image_->clear();
    if (!field) {
        Clear();
        return;
    }
    bool picture = false;
    if (IsBinaryField(*field)) {
        // Only the first bytes, uncopied: the picture is decoded when its tab shows.
        const std::optional<QByteArrayView> value = ValueView();
        picture = value && !PictureFormat(value->first(std::min<qsizetype>(10, value->size()))).isEmpty();
    }
    // A binary value with a known picture head gets Image and Hex; any other binary value gets
    // Text and Hex. Bit and geometry fields have no Text tab, and the hex tab is never hidden
    // here.
    const bool text = !IsBitField(*field) && !IsGeometryField(*field) && (IsTextField(*field) || !picture);
    const bool richText = text && IsTextField(*field) && !field->IsNull();
    QString head;
    if (richText) {
        // The first bytes decide: the whole value is decoded only when a tab shows it.
        const std::optional<QByteArrayView> value = ValueView();
        if (value)
            head = field->TextOf(value->first(std::min<qsizetype>(HeadBytes, value->size())));
    }
    // Hiding tabs and changing the index would raise currentChanged and load tabs on the way. With
    // signals blocked, TabShown runs once at the end, also when the index stays the same but the
    // field is new.
    tabs_->blockSignals(true);
    tabs_->setTabVisible(tsText, text);
    tabs_->setTabVisible(tsRTF, richText && TRTFReader::IsRTF(head));
    tabs_->setTabVisible(tsXML, richText && TXMLTreeReader::IsXML(head));
    tabs_->setTabVisible(tsImage, picture);
    const TTab before = ActiveTab();
    // A pane that was hidden opens on Text or Image, whichever is offered. A visible one stays on
    // either of them if the new value still has it; otherwise, after RTF or XML too, it goes to
    // Hex.
    TTab active = tsHex;
    if (text && (wasHidden || before == tsText))
        active = tsText;
    else if (picture && (wasHidden || before == tsImage))
        active = tsImage;
    tabs_->setCurrentIndex(active);
    tabs_->blockSignals(false);
    TabShown(active);
}

void TBlobPane::Clear()
{
    loading_ = true;
    // Forgetting the shown field makes the next LoadText fill the editor even if the text is the
    // same.
    shownField_ = nullptr;
    text_->clear();
    text_->document()->setModified(false);
    rtf_->clear();
    xmlTree_->clear();
    xmlSource_->clear();
    xmlError_->clear();
    image_->clear();
    picture_ = QImage();
    hex_->Clear();
    loading_ = false;
}

bool TBlobPane::TabVisible(TTab tab) const
{
    return tabs_->isTabVisible(tab);
}

TBlobPane::TTab TBlobPane::ActiveTab() const
{
    // Qt answers -1 when there is no current tab, which counts as the first.
    return TTab(std::max(0, tabs_->currentIndex()));
}

void TBlobPane::SetActiveTab(TTab tab)
{
    tabs_->setCurrentIndex(tab);
}

void TBlobPane::TabShown(int index)
{
    switch (index) {
    case tsText: LoadText(); break;
    case tsRTF: LoadRTF(); break;
    case tsXML: LoadXML(); break;
    case tsImage: LoadImage(); break;
    case tsHex: LoadHex(); break;
    default: break;
    }
}

void TBlobPane::LoadText()
{
    if (text_->document()->isModified())
        return; // an edit not yet written back stays
    loading_ = true;
    const QString value = TextValue();
    lineBreak_ = FirstLineBreak(value);
    // Pairs are replaced before single "\r": the other way round "a\r\nb" would become two breaks
    // instead of one.
    QString shown = value;
    shown.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    // The text just written back: the caret stays where the typing goes on.
    if (shown != text_->toPlainText() || shownField_ != field_) {
        // Reached for new text or another field. The selection of everything is what lets a key
        // typed in the grid replace the value in GridKey.
        text_->setPlainText(shown);
        text_->selectAll();
        shownField_ = field_;
    }
    text_->setReadOnly(!Editable());
    text_->document()->setModified(false);
    loading_ = false;
}

void TBlobPane::LoadRTF()
{
    loading_ = true;
    rtf_->clear();
    if (field_ && !field_->IsNull())
        TRTFReader::Read(TextValue(), *rtf_->document());
    rtf_->selectAll();
    loading_ = false;
}

void TBlobPane::LoadXML()
{
    xmlTree_->clear();
    xmlSource_->clear();
    xmlError_->clear();
    // Bytes of a field that is not text are wrapped below without a copy, so source must not
    // outlive this call.
    const std::optional<QByteArrayView> value = ValueView();
    if (!value)
        return;
    // The text in the column's character set, as UTF-8 for the reader; bytes are read where
    // the dataset keeps them, as nothing runs on it meanwhile.
    const QByteArray source = IsTextField(*field_) ? TextValue().toUtf8()
                                                   : QByteArray::fromRawData(value->data(), value->size());
    // An empty message means success and shows the tree; otherwise the message and the plain
    // source take its place.
    const QString error = TXMLTreeReader::Read(source, *xmlTree_);
    xmlError_->setText(error);
    xmlError_->setVisible(!error.isEmpty());
    xmlTree_->setVisible(error.isEmpty());
    xmlSource_->setVisible(!error.isEmpty());
    if (!error.isEmpty())
        xmlSource_->setPlainText(QString::fromUtf8(source));
}

bool TBlobPane::DecodePicture()
{
    // Emptied first, so that every early return leaves no picture behind.
    picture_ = QImage();
    const std::optional<QByteArrayView> value = ValueView();
    if (!value)
        return false;
    const QByteArray format = PictureFormat(value->first(std::min<qsizetype>(10, value->size())));
    if (format.isEmpty())
        return false;
    // Read where the dataset keeps the bytes: nothing runs on it while the reader works.
    QBuffer buffer;
    // QBuffer takes new data only while closed, so this comes before open.
    buffer.setData(QByteArray::fromRawData(value->data(), value->size()));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The size is asked before any pixels are decoded, and a picture without a readable size is
    // refused. At 4 bytes a pixel, 30000 x 30000 needs 3.6 billion bytes, more than an int holds,
    // hence the 64-bit product.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() * 4 > PictureLimit)
        return false;
    // The tab may not be laid out yet: the window's size bounds what can show.
    const QSize room = image_->size().expandedTo(window()->size());
    // A JPEG can be reduced while it is decoded, which saves the full-size image: 4000 x 3000 in a
    // room of 1000 x 1000 is read as 1000 x 750.
    if (format == "jpeg" && (size.width() > room.width() || size.height() > room.height()))
        reader.setScaledSize(size.scaled(room, Qt::KeepAspectRatio));
    picture_ = reader.read();
    return !picture_.isNull();
}

// Shrinks a picture to the label but never enlarges it. picture_ keeps the decoded image, so each
// resize scales from that and not from an already reduced copy.
void TBlobPane::ShowPicture()
{
    if (picture_.isNull()) {
        image_->clear();
        return;
    }
    const QSize room = image_->size();
    const QImage shown = picture_.width() > room.width() || picture_.height() > room.height()
        ? picture_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : picture_;
    image_->setPixmap(QPixmap::fromImage(shown));
}

// SetField judged the picture by its head alone, so decoding can still fail here.
void TBlobPane::LoadImage()
{
    if (DecodePicture()) {
        ShowPicture();
        return;
    }
    // Never the previous row's picture: the bytes show instead.
    image_->clear();
    tabs_->setTabVisible(tsImage, false);
    if (field_ && !IsBitField(*field_) && !IsGeometryField(*field_))
        tabs_->setTabVisible(tsText, true);
    // The change of tab loads the hex view through currentChanged, so LoadHex is not called here.
    tabs_->setCurrentIndex(tsHex);
}

void TBlobPane::LoadHex()
{
    loading_ = true;
    // Shared, not copied: the view copies the bytes at its first change.
    std::optional<TSharedBytes> value;
    if (field_ && fieldOwner_ && field_->DataSet().State() != dsInactive)
        value = field_->SharedBytes();
    if (value)
        hex_->SetData(std::move(value->Bytes), std::move(value->Owner));
    else
        hex_->SetData({});
    // Bytes of a bit field can be overwritten but none inserted.
    hex_->SetInsertAllowed(field_ && !IsBitField(*field_));
    hex_->SetReadOnly(!Editable());
    hex_->SelectAll();
    loading_ = false;
}

// Only the flags are reset; the editors keep their contents until the next load, but WriteBack
// finds nothing to store.
void TBlobPane::DropEdits()
{
    text_->document()->setModified(false);
    hex_->SetModified(false);
}

void TBlobPane::WriteBack()
{
    // Edits that cannot be stored are dropped, or their flags would keep SetField and LoadText
    // from showing the value again.
    if (!field_ || !fieldOwner_ || !Editable()) {
        text_->document()->setModified(false);
        hex_->SetModified(false);
        return;
    }
    // Not null: Editable has just made the same cast successfully.
    auto *dataSet = qobject_cast<TMySQLDataSet *>(&field_->DataSet());
    if (text_->document()->isModified()) {
        // Reset before the field is written, so that a call coming back here through the dataset
        // does not write the text twice.
        text_->document()->setModified(false);
        StartEdit();
        if (dataSet->State() == dsEdit || dataSet->State() == dsInsert) {
            QString value = text_->toPlainText();
            // With "\r\n" kept from loading, "a\nb" is stored as "a\r\nb". All breaks get the kind
            // that came first in the loaded value.
            if (lineBreak_ != u"\n"_s)
                value.replace(u'\n', lineBreak_);
            field_->SetAsString(value);
        }
    }
    // Comes after the text, so the hex bytes prevail if both editors were changed.
    if (hex_->Modified()) {
        hex_->SetModified(false);
        StartEdit();
        if (dataSet->State() == dsEdit || dataSet->State() == dsInsert)
            field_->SetBytes(hex_->Data());
    }
}

void TBlobPane::OpenEditor()
{
    if (!field_)
        return;
    if (TabVisible(tsText)) {
        SetActiveTab(tsText);
        // Drops the selection LoadText made and puts the caret at the end, so that typing adds to
        // the value instead of replacing it.
        QTextCursor cursor = text_->textCursor();
        cursor.setPosition(cursor.selectionEnd());
        text_->setTextCursor(cursor);
        text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
        text_->setFocus();
    } else {
        SetActiveTab(tsHex);
        // The caret goes on the last byte: 4 for five bytes, 0 for an empty value.
        hex_->SetCaret(std::max<qint64>(0, hex_->Data().size() - 1));
        hex_->setFocus();
    }
}

// Offers the pane a key pressed in the grid; true means that the pane took it and now has the
// focus. Navigation keys, F2 and Esc are left to the grid.
bool TBlobPane::GridKey(int key, const QString &typed)
{
    if (!field_)
        return false;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Menu:
    case Qt::Key_F2:
    case Qt::Key_Escape:
        return false;
    default:
        break;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Without a Text tab only Enter leads into the pane, and typed characters stay with the grid.
    if (!TabVisible(tsText)) {
        if (!enter)
            return false;
        SetActiveTab(tsHex);
        hex_->setFocus();
        return true;
    }
    // Keys that produce no text, such as F5 or Shift alone, are not taken.
    if (!enter && key != Qt::Key_Delete && typed.isEmpty())
        return false;
    SetActiveTab(tsText);
    // The focus first: the grid posts what it holds when it loses the focus, and the typed
    // text must not be part of that.
    text_->setFocus();
    if (enter) {
        text_->moveCursor(QTextCursor::End);
    } else if (key == Qt::Key_Delete) {
        if (!text_->isReadOnly())
            text_->clear();
    } else if (!text_->isReadOnly()) {
        // Inserting replaces the selection, which is the whole text after LoadText has filled the
        // editor, so the first character starts a new value.
        text_->textCursor().insertText(typed);
    }
    return true;
}

bool TBlobPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && (watched == text_ || watched == hex_ || watched == rtf_)) {
        // Dropped before the focus leaves, which would write them back.
        text_->document()->setModified(false);
        hex_->SetModified(false);
        Q_EMIT CancelRequested();
        return true;
    }
    // Only these two editors can hold edits, so the other tabs need no writing back.
    if (event->type() == QEvent::FocusOut && (watched == text_ || watched == hex_)) {
        WriteBack();
        if (watched == text_)
            text_->verticalScrollBar()->setValue(0);
    }
    // The label gets its real size only with the layout, so the picture is fitted again at each
    // resize.
    if (watched == image_ && event->type() == QEvent::Resize && !picture_.isNull())
        ShowPicture();
    return QWidget::eventFilter(watched, event);
}

} // namespace vx
