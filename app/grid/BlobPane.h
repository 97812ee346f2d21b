#pragma once

// The pane below the grid for BLOB, TEXT, BIT and GEOMETRY values: tabs with the value as
// text, as formatted rich text, as an XML tree, as a picture and as bytes. The tabs shown and
// the active one follow the value each time the cell changes; a tab loads the value when it
// shows. Edited text is written back in the column's character set with the value's own line
// ends, edited bytes exactly as they stand; a value that is not edited is never written.

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTextEdit;
class QTreeWidget;

namespace vx {

class TField;
class TMySQLField;
class THexView;

class TBlobPane : public QWidget {
    Q_OBJECT
public:
    enum TTab { tsText, tsRTF, tsXML, tsImage, tsHex };
    // Pictures larger than this many bytes decoded are refused before they are read.
    static constexpr qint64 PictureLimit = 256LL * 1024 * 1024;
    // How much of a text value decides whether it is rich text or XML.
    static constexpr qsizetype HeadBytes = 4096;

    explicit TBlobPane(QWidget *parent = nullptr);

    // Whether the pane serves that field (BLOB, TEXT, BIT or GEOMETRY).
    static bool IsBlobKind(const TField &field);
    // The picture format of a value's first bytes ("gif", "jpeg", "png"), or empty.
    static QByteArray PictureFormat(QByteArrayView head);

    // The column check: the tabs and the active one for the field's value in the current
    // record (nullptr: nothing). wasHidden: the pane was hidden until now.
    void SetField(TMySQLField *field, bool wasHidden);
    TMySQLField *Field() const { return field_; }
    // Writes an edited text or edited bytes into the field (the data set goes into edit).
    void WriteBack();
    // Forgets the value (the text and bytes are dropped unwritten).
    void Clear();
    // The typed text and bytes are not written back (the record's edit is cancelled).
    void DropEdits();

    bool TabVisible(TTab tab) const;
    TTab ActiveTab() const;
    void SetActiveTab(TTab tab);
    QTabWidget *Tabs() const { return tabs_; }
    QPlainTextEdit *TextEditor() const { return text_; }
    QTextEdit *RTFView() const { return rtf_; }
    QTreeWidget *XMLTree() const { return xmlTree_; }
    QLabel *XMLError() const { return xmlError_; }
    QPlainTextEdit *XMLSource() const { return xmlSource_; }
    QLabel *ImageView() const { return image_; }
    // The decoded picture (null: none).
    const QImage &Picture() const { return picture_; }
    THexView *HexEditor() const { return hex_; }

    // A double-click on the cell: the text at its end, else the bytes at the last one.
    void OpenEditor();
    // A key typed on the grid's cell: Enter opens the bytes where there is no text; any other
    // key goes to the text as typed. False: the key is the grid's.
    bool GridKey(int key, const QString &text);

Q_SIGNALS:
    // Esc in an editor: the record's changes are to be dropped.
    void CancelRequested();
    // A right-click on the text or the picture: the text menu at that global point.
    void TextMenuRequested(const QPoint &global);


protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TabShown(int index);
    void LoadText();
    void LoadRTF();
    void LoadXML();
    void LoadImage();
    void LoadHex();
    // Decodes the value's picture at most as large as the tab; false (and no picture) when
    // it does not decode or is too large.
    bool DecodePicture();
    void ShowPicture();
    bool Editable() const;
    void StartEdit();
    // The value where the dataset keeps it: for reading at once, never for keeping.
    std::optional<QByteArrayView> ValueView() const;
    QString TextValue() const;

    QTabWidget *tabs_;
    QPlainTextEdit *text_;
    QTextEdit *rtf_;
    QWidget *xml_;
    QLabel *xmlError_;
    QTreeWidget *xmlTree_;
    QPlainTextEdit *xmlSource_;
    QLabel *image_;
    THexView *hex_;
    QPointer<QObject> fieldOwner_;
    TMySQLField *field_ = nullptr;
    // The field whose text the memo holds.
    TMySQLField *shownField_ = nullptr;
    QImage picture_;
    // The value's first line break ("\n", "\r\n" or "\r"), restored on write-back.
    QString lineBreak_ = QStringLiteral("\n");
    bool loading_ = false;
};

} // namespace vx
