/*
 * Edits the program's preferences in a tabbed dialog and writes them back only on OK. The
 * constructor builds the pages and CMChangePreferences supplies their texts. Each showing runs
 * FormShow, which copies the preferences into the controls, the working fonts and editor_, a
 * scratch TPEditor that holds the highlighting styles. The choosers and check boxes change only
 * these copies, and the preview is fed from editor_. On OK, done calls FormHide, which copies the
 * values back, saves and reloads; after Cancel the next FormShow overwrites the copies.
 */
#include "app/dialogs/DOptions.h"

#include "app/base/HelpButton.h"
#include "app/base/MainAction.h"
#include "app/editor/MainHighlighter.h"
#include "app/base/ProgramServices.h"
#include "settings/IniFile.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/UIFunctions.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The style list: caption text and the attribute it edits.
const struct {
    // Number of the caption for LoadStr, so the style's visible name follows the program's
    // language.
    int text;
    // A pointer to member names the attribute without tying it to an object; AttributesByName
    // applies it to the scratch editor_, so style edits stay out of the preferences until OK.
    TPEditorAttribute TPEditor::*attribute;
} StyleTexts[] = {
    {461, &TPEditor::Comment},  {462, &TPEditor::String},   {463, &TPEditor::Keyword},
    {464, &TPEditor::Number},   {465, &TPEditor::Identifier}, {466, &TPEditor::Symbol},
    {467, &TPEditor::Function}, {468, &TPEditor::DataType}, {469, &TPEditor::Variable},
    {735, &TPEditor::ConditionalComment},
};

// The sample holds a comment, quoted names, a string, numbers, a function call, a variable and a
// conditional comment, so that a change to one of these styles has text to show up on.
constexpr auto PreviewText = "-- Vellomarix sample\n"
                             "CREATE TABLE `items` (\n"
                             "  `id` INT NOT NULL AUTO_INCREMENT,\n"
                             "  `name` VARCHAR(40) DEFAULT 'none',\n"
                             "  PRIMARY KEY (`id`)\n"
                             ") /*!40101 ENGINE=InnoDB */;\n"
                             "SELECT COUNT(*) FROM `items` WHERE `id` > @limit;\n"_L1;

// Turns a stored font into a Qt font for the font dialog and the preview. A size of 0 or less is
// not passed on, which leaves Qt's default size in place.
QFont ToQFont(const TPFont &font)
{
    QFont result(font.Name);
    if (font.Size > 0)
        result.setPointSize(font.Size);
    result.setBold(font.Style & fsBold);
    result.setItalic(font.Style & fsItalic);
    result.setUnderline(font.Style & fsUnderline);
    result.setStrikeOut(font.Style & fsStrikeOut);
    return result;
}

// The whole font but its colour and character set, which the font dialog does not choose.
TPFont FromQFont(const QFont &font, const TPFont &old)
{
    TPFont result = old;
    result.Name = font.family();
    // Qt reports a point size of -1 for a font sized in pixels; the old size is kept then.
    result.Size = font.pointSize() > 0 ? font.pointSize() : old.Size;
    result.Style = (font.bold() ? TFontStyles(fsBold) : 0u) | (font.italic() ? TFontStyles(fsItalic) : 0u) |
                   (font.underline() ? TFontStyles(fsUnderline) : 0u) |
                   (font.strikeOut() ? TFontStyles(fsStrikeOut) : 0u);
    return result;
}

// Packs red into the lowest byte, green into the next and blue into the third: red 255, green 128,
// blue 0 becomes 255 + 128 * 256 = 33023.
TColor FromQColor(const QColor &color)
{
    return TColor(color.red()) | TColor(color.green()) << 8 | TColor(color.blue()) << 16;
}

// Reads the colour from the button's "Color" property, not from what is painted, so special values
// such as clNone survive. SetBoxColor must have run first, as FormShow sees to; without the
// property the result is a zero value.
TColor BoxColor(const QPushButton *box)
{
    return box->property("Color").value<TColor>();
}

void SetBoxColor(QPushButton *box, TColor color)
{
    box->setProperty("Color", QVariant::fromValue(color));
    // The property keeps the exact value while the style sheet only shows it. A value that gives
    // no valid colour clears the style sheet, and the button looks plain.
    const QColor shown = ToQColor(color, QPalette::Base);
    box->setStyleSheet(shown.isValid() ? u"background-color: %1"_s.arg(shown.name()) : QString());
}

QPushButton *ColorBox(const QString &name, QWidget *parent)
{
    auto *box = new QPushButton(parent);
    box->setObjectName(name);
    box->setFixedWidth(60);
    return box;
}

QPushButton *DotsButton(const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(u"\u00B7\u00B7\u00B7"_s, parent);
    button->setObjectName(name);
    button->setFixedWidth(30);
    return button;
}

// Names a widget and returns it with its own type, so that making, naming and assigning fit into
// one expression.
template <class W> W *Named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QSpinBox *SpinBox(const QString &name, int minimum, int maximum, QWidget *parent)
{
    auto *spin = Named(new QSpinBox(parent), name);
    spin->setRange(minimum, maximum);
    return spin;
}

// Puts the widgets side by side in a container that fills one form field. Adding them to the
// layout makes the container their parent, whatever parent they were made with; the buddy search
// at the end of BuildPages relies on that.
QWidget *Row(const QList<QWidget *> &widgets, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    layout->addStretch();
    return row;
}

// The files of the folder whose [Global] Type is kind: (Name, file).
QList<std::pair<QString, QString>> TypedFiles(const QString &folder, const QString &kind)
{
    QList<std::pair<QString, QString>> result;
    // An empty path would make QDir list the working directory, so it gives an empty result
    // instead.
    if (folder.isEmpty())
        return result;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({u"*.ini"_s}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const IniFile file(dir.filePath(name));
        // The file's type is upper-cased before the comparison, so kind has to be passed in
        // capitals: "Skin" in a file matches "SKIN".
        if (file.ReadString(u"Global"_s, u"Type"_s, QString()).toUpper() == kind)
            result.append({file.ReadString(u"Global"_s, u"Name"_s, QString()), dir.filePath(name)});
    }
    return result;
}

// Form for display: "/srv/skins/" becomes "/srv/skins", while the root "/" stays. NormalizedFolder
// adds the slash again on OK.
QString WithoutFinalSlash(const QString &path)
{
    return path.endsWith(u'/') && path.size() > 1 ? path.chopped(1) : path;
}

} // namespace

// The controls are built once and hold no values or texts yet: FormShow fills in the values at
// each showing, CMChangePreferences the texts.
TDOptions::TDOptions(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences), editor_(std::make_unique<TPEditor>(&preferences))
{
    setObjectName(u"DOptions"_s);
    Pages = Named(new QTabWidget(this), u"Pages"_s);
    BuildPages();
    // OK and Cancel both end in done, which is the single place that decides whether FormHide
    // stores anything.
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    FBOk = Named(Buttons->button(QDialogButtonBox::Ok), u"FBOk"_s);
    FBCancel = Named(Buttons->button(QDialogButtonBox::Cancel), u"FBCancel"_s);
    FBHelp = Named(Buttons->button(QDialogButtonBox::Help), u"FBHelp"_s);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ConnectHelpButton(FBHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(Buttons);
}

TDOptions::~TDOptions() = default;

// Creates the pages, then connects the controls, then sets the caption buddies. The lambdas at the
// top take care of names, parents and layouts; captions are stored only as numbers. Widgets must
// exist before the connections below use them, and the buddy loop has to come last because it
// walks the finished form rows. The order of the page calls is the order of the tabs, which
// pageTexts in CMChangePreferences has to match.
void TDOptions::BuildPages()
{
    TPPreferences &p = preferences_;
    // A page of groups one under the other (column) or laid out by its own code.
    const auto page = [this](const QString &name, bool column = true) {
        auto *widget = Named(new QWidget(Pages), name);
        Pages->addTab(widget, QString());
        if (column)
            new QVBoxLayout(widget);
        return widget;
    };
    const auto group = [](const QString &name, QWidget *parent, QLayout *layout) {
        auto *box = Named(new QGroupBox(parent), name);
        box->setLayout(layout);
        // Needs a layout on the page already, so a page made with column set to false cannot take
        // groups this way.
        parent->layout()->addWidget(box);
        return box;
    };
    const auto check = [](const QString &name, QWidget *parent) { return Named(new QCheckBox(parent), name); };
    const auto field = [](const QString &name, QWidget *parent) { return Named(new QLineEdit(parent), name); };
    const auto label = [](int text, QWidget *parent) {
        auto *l = new QLabel(parent);
        // Only the text's number is kept here. CMChangePreferences looks for this property and
        // loads the words, so a language change needs no list of labels.
        l->setProperty("CaptionText", text);
        return l;
    };
    // A group of captioned rows.
    const auto formGroup = [&group](const QString &name, int caption, QWidget *parent) {
        auto *form = new QFormLayout;
        // The number sits on the group box and not on a label, so it becomes the title, without
        // the colon that labels get.
        group(name, parent, form)->setProperty("CaptionText", caption);
        return form;
    };
    // A row of one check box.
    const auto checkRow = [&](QFormLayout *form, int caption, const QString &name, QWidget *parent) {
        QCheckBox *box = check(name, parent);
        form->addRow(label(caption, parent), box);
        return box;
    };
    // A font's row: its name, read only, and the button that chooses it.
    const auto fontRow = [&](QFormLayout *form, int caption, const QString &name, QWidget *parent, QLineEdit *&font,
                             QPushButton *&button) {
        // The field and the button come back through the reference parameters, which sets the
        // dialog's members in the same call.
        font = field(u"F"_s + name, parent);
        font->setReadOnly(true);
        button = DotsButton(u"FB"_s + name, parent);
        form->addRow(label(caption, parent), Row({font, button}, parent));
    };
    // A colour's controls: whether it is used, the colour and its button.
    const auto color = [&](const QString &enabledName, const QString &name, QWidget *parent, QCheckBox *&enabled,
                           QPushButton *&box, QPushButton *&button) {
        enabled = check(enabledName, parent);
        box = ColorBox(u"P"_s + name, parent);
        button = DotsButton(u"FB"_s + name, parent);
        // Returned as a list so that the caller can put further controls into the same row, as the
        // null colour row does with FGridNullText.
        return QList<QWidget *>{enabled, box, button};
    };

    // View
    QWidget *view = page(u"TSView"_s);
    {
        QFormLayout *form = formGroup(u"GProgram"_s, 52, view);
        FLanguage = Named(new QComboBox(view), u"FLanguage"_s);
        FSkin = Named(new QComboBox(view), u"FSkin"_s);
        form->addRow(label(32, view), FLanguage);
        form->addRow(label(385, view), FSkin);
        QFormLayout *nav = formGroup(u"GNavigator"_s, 492, view);
        FToolsInNavigator = checkRow(nav, 12, u"FToolsInNavigator"_s, view);
    }

    // Data View
    QWidget *data = page(u"TSBrowser"_s);
    {
        QFormLayout *form = formGroup(u"GGrid"_s, 17, data);
        fontRow(form, 430, u"GridFont"_s, data, FGridFont, FBGridFont);
        QList<QWidget *> nulls = color(u"PGridNullBGColorEnabled"_s, u"GridNullBGColor"_s, data,
                                       PGridNullBGColorEnabled, PGridNullBGColor, FBGridNullBGColor);
        FGridNullText = check(u"FGridNullText"_s, data);
        form->addRow(label(498, data), Row(nulls << FGridNullText, data));
        // The range limits what the field can show, not what may be stored: FormShow notes a
        // stored width outside 10 to 1024, and FormHide keeps it while the field is untouched.
        FMaxColumnWidth = SpinBox(u"FMaxColumnWidth"_s, 10, 1024, data);
        form->addRow(label(208, data), FMaxColumnWidth);
        FGridShowMemoContent = check(u"FGridShowMemoContent"_s, data);
        FGridShowBlobContent = check(u"FGridShowBlobContent"_s, data);
        form->addRow(label(574, data), Row({FGridShowMemoContent, FGridShowBlobContent}, data));
        FGridRowBGColorEnabled = check(u"FGridRowBGColorEnabled"_s, data);
        FGridIndexBGColorEnabled = check(u"FGridIndexBGColorEnabled"_s, data);
        form->addRow(label(740, data), Row({FGridRowBGColorEnabled, FGridIndexBGColorEnabled}, data));
        form->addRow(label(784, data), Row(color(u"FGridCurrRowBGColorEnabled"_s, u"GridCurrRowBGColor"_s, data, FGridCurrRowBGColorEnabled,
                                                 PGridCurrRowBGColor, FBGridCurrRowBGColor),
                                           data));
    }

    // Editor
    QWidget *editor = page(u"TSEditor"_s);
    {
        QFormLayout *form = formGroup(u"GEditor"_s, 473, editor);
        fontRow(form, 439, u"EditorFont"_s, editor, FEditorFont, FBEditorFont);
        FEditorLinenumbers = checkRow(form, 526, u"FEditorLinenumbers"_s, editor);
        FEditorAutoIndent = checkRow(form, 756, u"FEditorAutoIndent"_s, editor);
        FEditorTabAccepted = check(u"FEditorTabAccepted"_s, editor);
        FEditorTabToSpaces = check(u"FEditorTabToSpaces"_s, editor);
        form->addRow(label(776, editor), Row({FEditorTabAccepted, FEditorTabToSpaces}, editor));
        FEditorTabWidth = SpinBox(u"FEditorTabWidth"_s, 1, 100, editor);
        form->addRow(label(757, editor), FEditorTabWidth);
        FEditorRightEdge = SpinBox(u"FEditorRightEdge"_s, 0, 1024, editor);
        form->addRow(label(758, editor), FEditorRightEdge);
        FEditorCompletitionEnabled = check(u"FEditorCompletitionEnabled"_s, editor);
        FEditorCompletitionTime = SpinBox(u"FEditorCompletitionTime"_s, 0, 5000, editor);
        // The field shows 1500 with a group separator and " ms" after it; FormHide therefore
        // parses cleanText, which leaves out the suffix, with a function that accepts grouping.
        FEditorCompletitionTime->setGroupSeparatorShown(true);
        FEditorCompletitionTime->setSuffix(u" ms"_s);
        form->addRow(label(660, editor), Row({FEditorCompletitionEnabled, FEditorCompletitionTime}, editor));
        form->addRow(label(784, editor), Row(color(u"FEditorCurrRowBGColorEnabled"_s, u"EditorCurrRowBGColor"_s, editor, FEditorCurrRowBGColorEnabled,
                                                   PEditorCurrRowBGColor, FBEditorCurrRowBGColor),
                                             editor));
    }

    // Highlighting
    QWidget *highlighter = page(u"TSHighlighter"_s, false);
    {
        auto *layout = new QGridLayout(highlighter);
        FStyles = Named(new QListWidget(highlighter), u"FStyles"_s);
        // Rows are sorted by caption, so a row number says nothing about the position in
        // StyleTexts. That is why a style is looked up by its caption.
        FStyles->setSortingEnabled(true);
        layout->addWidget(FStyles, 0, 0, 6, 1);
        FForeground = check(u"FForeground"_s, highlighter);
        FBForeground = DotsButton(u"FBForeground"_s, highlighter);
        FBackground = check(u"FBackground"_s, highlighter);
        FBBackground = DotsButton(u"FBBackground"_s, highlighter);
        FBold = check(u"FBold"_s, highlighter);
        FItalic = check(u"FItalic"_s, highlighter);
        FUnderline = check(u"FUnderline"_s, highlighter);
        layout->addWidget(Row({FForeground, FBForeground}, highlighter), 0, 1);
        layout->addWidget(Row({FBackground, FBBackground}, highlighter), 1, 1);
        layout->addWidget(FBold, 2, 1);
        layout->addWidget(FItalic, 3, 1);
        layout->addWidget(FUnderline, 4, 1);
        FPreview = Named(new QsciScintilla(highlighter), u"FPreview"_s);
        previewHighlighter_ = new TMainHighlighter(FPreview);
        FPreview->setLexer(previewHighlighter_);
        FPreview->setText(PreviewText);
        FPreview->setReadOnly(true);
        // The preview lies below the list and the style controls, across both columns, and takes
        // the spare height.
        layout->addWidget(FPreview, 6, 0, 1, 2);
        layout->setRowStretch(6, 1);
    }

    // SQL Log
    QWidget *log = page(u"TSLog"_s);
    {
        QFormLayout *form = formGroup(u"GLog"_s, 524, log);
        fontRow(form, 525, u"LogFont"_s, log, FLogFont, FBLogFont);
        FLogLinenumbers = checkRow(form, 526, u"FLogLinenumbers"_s, log);
        FLogHighlighting = checkRow(form, 528, u"FLogHighlighting"_s, log);
        FLogTime = checkRow(form, 661, u"FLogTime"_s, log);
        FLogResult = checkRow(form, 662, u"FLogResult"_s, log);
        FLogLineCount = SpinBox(u"FLogLineCount"_s, 10, 1000, log);
        form->addRow(label(600, log), FLogLineCount);
    }

    // Files
    QWidget *files = page(u"TSFolders"_s);
    {
        QFormLayout *form = formGroup(u"GPaths"_s, 421, files);
        // One entry per folder: where to store the field and the button, the common part of their
        // object names, and the caption. "SkinPath" gives "FSkinPath" and "FBSkinPath".
        const struct {
            QLineEdit **field;
            QPushButton **button;
            const char16_t *name;
            int text;
        } paths[] = {
            {&FLanguagePath, &FBLanguagePath, u"LanguagePath", 510},
            {&FSkinPath, &FBSkinPath, u"SkinPath", 511},
            {&FMySQLMacroPath, &FBMySQLMacroPath, u"MySQLMacroPath", 445},
            {&FMacroPath, &FBMacroPath, u"MacroPath", 422},
            {&FUserPath, &FBUserPath, u"UserPath", 655},
        };
        for (const auto &path : paths) {
            *path.field = field(u"F"_s + QString::fromUtf16(path.name), files);
            *path.button = DotsButton(u"FB"_s + QString::fromUtf16(path.name), files);
            form->addRow(label(path.text, files), Row({*path.field, *path.button}, files));
        }
        QFormLayout *types = formGroup(u"GAssociations"_s, 565, files);
        FAssociateSQL = check(u"FAssociateSQL"_s, files);
        FAssociateMySQLProtocol = check(u"FAssociateMySQLProtocol"_s, files);
        // These two labels show fixed text and carry no CaptionText, so CMChangePreferences leaves
        // them alone.
        types->addRow(new QLabel(u".sql"_s, files), FAssociateSQL);
        types->addRow(new QLabel(u"mysql://"_s, files), FAssociateMySQLProtocol);
    }

    // Updates
    QWidget *updates = page(u"TSUpdates"_s);
    {
        auto *box = new QVBoxLayout;
        group(u"GUpdates"_s, updates, box)->setProperty("CaptionText", 592);
        box->addWidget(label(509, updates));
        // The three buttons end up with the group box as common parent, which is what makes Qt
        // treat them as exclusive.
        FUpdateCheckNever = Named(new QRadioButton(updates), u"FUpdateCheckNever"_s);
        FUpdateCheckStartup = Named(new QRadioButton(updates), u"FUpdateCheckStartup"_s);
        FUpdateCheckDay = Named(new QRadioButton(updates), u"FUpdateCheckDay"_s);
        box->addWidget(FUpdateCheckNever);
        box->addWidget(FUpdateCheckStartup);
        box->addWidget(FUpdateCheckDay);
    }
    // The column pages keep their groups at the top.
    for (int index = 0; index < Pages->count(); ++index)
        if (auto *column = qobject_cast<QVBoxLayout *>(Pages->widget(index)->layout()))
            column->addStretch();

    // Fonts: the button, a click on the field and any key in it open the font dialog.
    for (QLineEdit *font : {FGridFont, FEditorFont, FLogFont})
        font->installEventFilter(this);
    // The grid may use any font; the editor and the log pass true, which limits the dialog to
    // monospaced fonts.
    connect(FBGridFont, &QPushButton::clicked, this, [this] { ChooseFont(FGridFont, gridFont_, false); });
    connect(FBEditorFont, &QPushButton::clicked, this, [this] { ChooseFont(FEditorFont, sqlFont_, true); });
    connect(FBLogFont, &QPushButton::clicked, this, [this] { ChooseFont(FLogFont, logFont_, true); });

    // Colours: a box acts like its button.
    const std::pair<QPushButton *, QPushButton *> colors[] = {
        {PGridNullBGColor, FBGridNullBGColor},
        {PGridCurrRowBGColor, FBGridCurrRowBGColor},
        {PEditorCurrRowBGColor, FBEditorCurrRowBGColor},
    };
    // Both connections capture the box, since the box is what carries the colour; the button only
    // opens the same dialog.
    for (auto [box, button] : colors) {
        connect(box, &QPushButton::clicked, this, [this, box] { ChooseColor(box); });
        connect(button, &QPushButton::clicked, this, [this, box] { ChooseColor(box); });
    }
    // Uses toggled, which also fires when FormShow sets the check mark, so the button's visibility
    // follows loaded values as well as clicks.
    connect(PGridNullBGColorEnabled, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });

    // Highlighter
    connect(FStyles, &QListWidget::currentItemChanged, this, [this] { SelectStyle(); });
    // Uses clicked, which setChecked does not fire, so SelectStyle can set the box without
    // changing the style. Clearing the box stores clNone; ticking it stores nothing yet and only
    // enables the button that picks the colour.
    connect(FForeground, &QCheckBox::clicked, this, [this](bool on) {
        if (TPEditorAttribute *a = FStyles->currentItem() ? AttributesByName(FStyles->currentItem()->text()) : nullptr;
            a && !on)
            a->Foreground = Colors::clNone;
        AttributeChanged();
    });
    // Works like the foreground box, on the background colour.
    connect(FBackground, &QCheckBox::clicked, this, [this](bool on) {
        if (TPEditorAttribute *a = FStyles->currentItem() ? AttributesByName(FStyles->currentItem()->text()) : nullptr;
            a && !on)
            a->Background = Colors::clNone;
        AttributeChanged();
    });
    connect(FBForeground, &QPushButton::clicked, this, [this] { ChooseAttributeColor(true); });
    connect(FBBackground, &QPushButton::clicked, this, [this] { ChooseAttributeColor(false); });
    // Each box owns one bit of the style. With bold and italic set, clearing FItalic masks out
    // only fsItalic and leaves bold; bits without a box, such as strike-out, are untouched.
    const std::pair<QCheckBox *, TFontStyles> styleBits[] = {{FBold, fsBold}, {FItalic, fsItalic}, {FUnderline, fsUnderline}};
    for (auto [box, bit] : styleBits)
        connect(box, &QCheckBox::clicked, this, [this, bit](bool on) {
            if (TPEditorAttribute *a = FStyles->currentItem() ? AttributesByName(FStyles->currentItem()->text()) : nullptr)
                a->Style = on ? a->Style | bit : a->Style & ~bit;
            AttributeChanged();
        });
    // Opening this page brings the preview up to date with sqlFont_, which the editor page may
    // have changed since the dialog was shown, even though nothing is stored yet. The selection
    // goes back to the first style each time.
    connect(Pages, &QTabWidget::currentChanged, this, [this, highlighter](int index) {
        if (Pages->widget(index) != highlighter)
            return;
        FPreview->setFont(ToQFont(sqlFont_));
        previewHighlighter_->setDefaultFont(ToQFont(sqlFont_));
        previewHighlighter_->ApplyEditor(*editor_);
        if (FStyles->count())
            FStyles->setCurrentRow(0);
        FStyles->setFocus();
    });

    // Folders
    connect(FBLanguagePath, &QPushButton::clicked, this, [this, &p] { ChooseFolder(FLanguagePath, 531, true, p.LanguagePath); });
    connect(FBSkinPath, &QPushButton::clicked, this, [this, &p] { ChooseFolder(FSkinPath, 532, true, p.SkinPath); });
    connect(FBMySQLMacroPath, &QPushButton::clicked, this, [this] { ChooseFolder(FMySQLMacroPath, 446, false, {}); });
    connect(FBMacroPath, &QPushButton::clicked, this, [this] { ChooseFolder(FMacroPath, 420, false, {}); });
    connect(FBUserPath, &QPushButton::clicked, this, [this] { ChooseFolder(FUserPath, 656, false, {}); });

    // A caption's "&" is its key: it goes to the row's first control, not onto the screen.
    for (QFormLayout *form : findChildren<QFormLayout *>())
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *caption = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
            auto *label = caption ? qobject_cast<QLabel *>(caption->widget()) : nullptr;
            QWidget *target = field ? field->widget() : nullptr;
            if (!label || !target)
                continue;
            // A plain container, such as one made by Row, takes no focus itself. The first child
            // that does becomes the buddy, so a font row's key goes to the font field and not to
            // its button.
            if (target->focusPolicy() == Qt::NoFocus)
                for (QWidget *child : target->findChildren<QWidget *>())
                    if (child->focusPolicy() != Qt::NoFocus) {
                        target = child;
                        break;
                    }
            label->setBuddy(target);
        }
}

// Sets the texts in the current language. Controls with a CaptionText number are found by a sweep
// over the children; check boxes, buttons and tabs are set by name. A new caption made with label
// needs no change here, a new check box does.
void TDOptions::CMChangePreferences()
{
    TPPreferences &p = preferences_;
    setWindowTitle(p.LoadStr(15));
    setWindowIcon(SmallImages().Icon(34));
    // One text per tab in the order BuildPages adds them. A page added there needs an entry here
    // at the same place, or the loop reads past the array.
    const int pageTexts[] = {491, 739, 473, 528, 524, 435, 592};
    for (int i = 0; i < Pages->count(); ++i)
        Pages->setTabText(i, p.LoadStr(pageTexts[i]));
    for (QWidget *widget : findChildren<QWidget *>()) {
        // A widget without the property yields 0, which means it has no caption to set.
        const int text = widget->property("CaptionText").toInt();
        if (!text)
            continue;
        if (auto *box = qobject_cast<QGroupBox *>(widget))
            box->setTitle(p.LoadStr(text));
        else if (auto *label = qobject_cast<QLabel *>(widget))
            label->setText(p.LoadStr(text) + u':');
    }
    for (QCheckBox *box : {FEditorLinenumbers, FLogLinenumbers})
        box->setText(p.LoadStr(527));
    for (QCheckBox *box : {PGridNullBGColorEnabled, FEditorAutoIndent, FEditorTabAccepted, FEditorCompletitionEnabled,
                           FGridCurrRowBGColorEnabled, FEditorCurrRowBGColorEnabled, FLogHighlighting, FLogTime,
                           FLogResult, FToolsInNavigator})
        box->setText(p.LoadStr(529));
    FGridNullText->setText(p.LoadStr(499));
    FGridShowMemoContent->setText(p.LoadStr(575));
    FGridShowBlobContent->setText(p.LoadStr(576));
    FGridRowBGColorEnabled->setText(p.LoadStr(600));
    FGridIndexBGColorEnabled->setText(p.LoadStr(458));
    FEditorTabToSpaces->setText(p.LoadStr(759));
    FAssociateSQL->setText(p.LoadStr(566));
    FAssociateMySQLProtocol->setText(p.LoadStr(566));
    FUpdateCheckNever->setText(p.LoadStr(638));
    FUpdateCheckStartup->setText(p.LoadStr(448));
    FUpdateCheckDay->setText(p.LoadStr(640));
    FForeground->setText(p.LoadStr(475));
    FBackground->setText(p.LoadStr(476));
    FBold->setText(p.LoadStr(477));
    FItalic->setText(p.LoadStr(478));
    FUnderline->setText(p.LoadStr(479));
    FBHelp->setText(p.LoadStr(654));
    FBOk->setText(p.LoadStr(29));
    FBCancel->setText(p.LoadStr(30));

    // The style names are language texts, so the list is refilled. This drops the current style
    // until FormShow or a visit to the page selects the first row again.
    FStyles->clear();
    for (const auto &style : StyleTexts)
        FStyles->addItem(p.LoadStr(style.text));
    UpdateHelpButton(FBHelp);
}

bool TDOptions::Execute()
{
    return exec() == QDialog::Accepted;
}

// Finds a style by the caption shown in the list and returns a pointer into editor_, so a caller
// that writes through it changes only the scratch copy. The first match wins, so captions have to
// differ within a language. An unknown caption gives null, which callers check.
TPEditorAttribute *TDOptions::AttributesByName(const QString &caption)
{
    for (const auto &style : StyleTexts)
        if (preferences_.LoadStr(style.text) == caption)
            return &(*editor_.*style.attribute);
    return nullptr;
}

void TDOptions::showEvent(QShowEvent *event)
{
    TDialogForm_Ext::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Loading on those would throw away what the user has entered so far.
    if (!event->spontaneous())
        FormShow();
}

// Reads the language and skin files again at each showing, keeping pairs of name and file. The
// combo boxes show only names, and FormHide maps the chosen one back to its file through these
// lists.
void TDOptions::FillLists()
{
    const TPPreferences &p = preferences_;
    languages_ = TypedFiles(p.LanguagePath, u"LANGUAGE"_s);
    skins_ = TypedFiles(p.SkinPath, u"SKIN"_s);
    const auto fill = [](QComboBox *box, const QList<std::pair<QString, QString>> &list, const QString &current) {
        QStringList names;
        for (const auto &[name, file] : list)
            names.append(name);
        // Only the names are sorted; the list keeps the order of the file names, so a combo index
        // must not be used as an index into it.
        names.sort(Qt::CaseInsensitive);
        box->clear();
        box->addItems(names);
        // Starts with nothing selected. If no file matches the stored one it stays that way, and
        // FormHide then leaves the stored file as it is.
        box->setCurrentIndex(-1);
        for (const auto &[name, file] : list)
            if (file.compare(current, Qt::CaseInsensitive) == 0)
                box->setCurrentIndex(box->findText(name));
    };
    fill(FLanguage, languages_, p.LanguageFile);
    fill(FSkin, skins_, p.SkinFile);
}

// Loads the preferences into the dialog. Earlier edits may still sit in the controls and working
// copies after a Cancel, so each value that FormHide writes has to be set here first.
void TDOptions::FormShow()
{
    TPPreferences &p = preferences_;
    FillLists();
    FToolsInNavigator->setChecked(p.ToolsInNavigator);

    // The fonts are held as full working copies because the fields show only the name; size, style
    // and the rest would be lost if read back from the text.
    gridFont_ = p.GridFont;
    sqlFont_ = p.SQLFont;
    logFont_ = p.LogFont;
    FGridFont->setText(gridFont_.Name);
    FEditorFont->setText(sqlFont_.Name);
    FLogFont->setText(logFont_.Name);

    PGridNullBGColorEnabled->setChecked(p.GridNullBGColorEnabled);
    SetBoxColor(PGridNullBGColor, p.GridNullBGColor);
    FGridNullText->setChecked(p.GridNullText);
    FGridShowMemoContent->setChecked(p.GridShowMemoContent);
    FGridShowBlobContent->setChecked(p.GridShowBlobContent);
    FGridRowBGColorEnabled->setChecked(p.GridRowBGColorEnabled);
    FGridIndexBGColorEnabled->setChecked(p.GridIndexBGColorEnabled);
    FGridCurrRowBGColorEnabled->setChecked(p.GridCurrRowBGColorEnabled);
    SetBoxColor(PGridCurrRowBGColor, p.GridCurrRowBGColor);

    const TPEditor &e = *p.Editor;
    FEditorLinenumbers->setChecked(e.LineNumbers);
    FEditorAutoIndent->setChecked(e.AutoIndent);
    FEditorTabAccepted->setChecked(e.TabAccepted);
    FEditorTabToSpaces->setChecked(e.TabToSpaces);
    FEditorCompletitionEnabled->setChecked(e.CodeCompletition);
    FEditorCurrRowBGColorEnabled->setChecked(e.CurrRowBGColorEnabled);
    SetBoxColor(PEditorCurrRowBGColor, e.CurrRowBGColor);

    // Remembers for each number field both the stored value and what the spin box made of it. A
    // stored log line count of 0 shows as 10, the minimum, and is noted as stored 0, shown 10;
    // while the field still shows 10, FormHide writes 0 back. The list is cleared first because
    // the dialog can be shown repeatedly.
    bounded_.clear();
    const std::pair<QSpinBox *, int> bounded[] = {
        {FMaxColumnWidth, p.GridMaxColumnWidth}, {FEditorTabWidth, e.TabWidth},
        {FEditorRightEdge, e.RightEdge},         {FEditorCompletitionTime, e.CodeCompletitionTime},
        {FLogLineCount, p.LogLineCount},
    };
    for (auto [field, stored] : bounded) {
        field->setValue(stored);
        bounded_.append({field, stored, field->value()});
    }

    FLogLinenumbers->setChecked(p.LogLinenumbers);
    FLogHighlighting->setChecked(p.LogHighlighting);
    FLogTime->setChecked(p.LogTime);
    FLogResult->setChecked(p.LogResult);
    // The log's trace kinds are taken when a connection is made.
    TProgramServices *main = ProgramServices();
    // With a window open in the main area, the time and result boxes can be seen but not changed.
    // Without ProgramServices they stay enabled.
    const bool clientsOpen = main && !main->MdiArea()->subWindowList().isEmpty();
    FLogTime->setEnabled(!clientsOpen);
    FLogResult->setEnabled(!clientsOpen);

    FLanguagePath->setText(WithoutFinalSlash(p.LanguagePath));
    FSkinPath->setText(WithoutFinalSlash(p.SkinPath));
    FMySQLMacroPath->setText(WithoutFinalSlash(p.MySQLMacroPath));
    FMacroPath->setText(WithoutFinalSlash(p.MacroPath));
    FUserPath->setText(WithoutFinalSlash(p.UserPath));
    FAssociateSQL->setChecked(p.AssociateSQL);
    FAssociateMySQLProtocol->setChecked(p.AssociateMySQLProtocol);

    // The stored number is 0 for never, 1 for at startup and 2 for daily; FormHide maps the
    // buttons back the same way.
    FUpdateCheckNever->setChecked(p.UpdateCheck == 0);
    FUpdateCheckStartup->setChecked(p.UpdateCheck == 1);
    FUpdateCheckDay->setChecked(p.UpdateCheck == 2);

    // Fresh copies of the stored styles replace style edits left over from a cancelled showing.
    for (const auto &entry : TPEditor::Attributes)
        (*editor_).*entry.Field = e.*entry.Field;
    previewHighlighter_->ApplyEditor(*editor_);
    FStyles->setCurrentRow(0);
    // Called directly because selecting row 0 sends no signal when it is already current, and the
    // boxes would go on showing the styles from before the copy above.
    SelectStyle();
    // Also called directly, since toggled does not fire when the loaded check mark equals the
    // former one.
    UpdateEnabled();

    Pages->setCurrentIndex(0);
    FLanguage->setFocus();
}

// Only the button with the dots is hidden while the null colour is off; the colour box stays
// visible.
void TDOptions::UpdateEnabled()
{
    FBGridNullBGColor->setVisible(PGridNullBGColorEnabled->isChecked());
}

// OK, Cancel, Esc and closing the window pass through here. FormHide runs only for OK, and before
// the base class finishes the dialog, so the preferences are up to date when Execute returns.
void TDOptions::done(int result)
{
    if (result == QDialog::Accepted)
        FormHide();
    TDialogForm_Ext::done(result);
}

// Brings a typed folder into the stored form, with one slash at the end. "/srv/macros" becomes
// "/srv/macros/", and the bare name "macros" becomes ProgramFolder() followed by "macros/". Empty
// text stays empty and means no folder.
QString TDOptions::NormalizedFolder(const QString &text) const
{
    QString folder = text.trimmed();
    if (folder.endsWith(u'/'))
        folder.chop(1);
    // A bare name is a folder of the program's.
    if (!folder.isEmpty() && !folder.contains(u'/'))
        folder = preferences_.ProgramFolder() + folder;
    if (!folder.isEmpty())
        folder += u'/';
    return folder;
}

// The counterpart of FormShow: writes controls and working copies into the preferences, then saves
// them. A preference added to the dialog needs a line in both methods.
void TDOptions::FormHide()
{
    TPPreferences &p = preferences_;
    const auto fileOf = [](const QComboBox *box, const QList<std::pair<QString, QString>> &list, QString &target) {
        // No selection means that the stored file was not in the list, so the target keeps its
        // value.
        if (box->currentIndex() < 0)
            return;
        for (const auto &[name, file] : list)
            if (name == box->currentText().trimmed()) {
                target = file;
                return;
            }
    };
    fileOf(FLanguage, languages_, p.LanguageFile);
    fileOf(FSkin, skins_, p.SkinFile);
    p.ToolsInNavigator = FToolsInNavigator->isChecked();

    p.GridFont = gridFont_;
    p.SQLFont = sqlFont_;
    p.LogFont = logFont_;
    p.GridNullBGColorEnabled = PGridNullBGColorEnabled->isChecked();
    p.GridNullBGColor = BoxColor(PGridNullBGColor);
    p.GridNullText = FGridNullText->isChecked();
    p.GridShowMemoContent = FGridShowMemoContent->isChecked();
    p.GridShowBlobContent = FGridShowBlobContent->isChecked();
    p.GridRowBGColorEnabled = FGridRowBGColorEnabled->isChecked();
    p.GridIndexBGColorEnabled = FGridIndexBGColorEnabled->isChecked();
    p.GridCurrRowBGColorEnabled = FGridCurrRowBGColorEnabled->isChecked();
    p.GridCurrRowBGColor = BoxColor(PGridCurrRowBGColor);

    TPEditor &e = *p.Editor;
    e.LineNumbers = FEditorLinenumbers->isChecked();
    e.AutoIndent = FEditorAutoIndent->isChecked();
    e.TabAccepted = FEditorTabAccepted->isChecked();
    e.TabToSpaces = FEditorTabToSpaces->isChecked();
    e.CodeCompletition = FEditorCompletitionEnabled->isChecked();
    e.CurrRowBGColorEnabled = FEditorCurrRowBGColorEnabled->isChecked();
    e.CurrRowBGColor = BoxColor(PEditorCurrRowBGColor);

    // An untouched field keeps what it could not show (a log line count of 0: no limit).
    const auto value = [this](QSpinBox *field) {
        for (const Bounded &b : bounded_)
            if (b.Field == field && field->value() == b.Shown)
                return b.Stored;
        // Reached when the user has changed the number: a log line count shown as 10 and set to
        // 200 is stored as 200.
        return field->value();
    };
    p.GridMaxColumnWidth = value(FMaxColumnWidth);
    e.TabWidth = value(FEditorTabWidth);
    e.RightEdge = value(FEditorRightEdge);
    // Text that is no number keeps the stored value.
    if (int time = 0; TryStrToIntGrouped(FEditorCompletitionTime->cleanText(), time))
        e.CodeCompletitionTime = value(FEditorCompletitionTime);
    p.LogLineCount = value(FLogLineCount);
    p.LogLinenumbers = FLogLinenumbers->isChecked();
    p.LogHighlighting = FLogHighlighting->isChecked();
    p.LogTime = FLogTime->isChecked();
    p.LogResult = FLogResult->isChecked();

    p.LanguagePath = NormalizedFolder(FLanguagePath->text());
    p.SkinPath = NormalizedFolder(FSkinPath->text());
    p.MySQLMacroPath = NormalizedFolder(FMySQLMacroPath->text());
    p.MacroPath = NormalizedFolder(FMacroPath->text());
    p.UserPath = NormalizedFolder(FUserPath->text());

    p.AssociateSQL = FAssociateSQL->isChecked();
    p.AssociateMySQLProtocol = FAssociateMySQLProtocol->isChecked();
    // Only here do the style edits made in editor_ reach the program's own editor settings.
    for (const auto &entry : TPEditor::Attributes)
        e.*entry.Field = (*editor_).*entry.Field;
    // Daily is tested first, then startup; with neither checked the result is 0, never.
    p.UpdateCheck = FUpdateCheckDay->isChecked() ? 2 : FUpdateCheckStartup->isChecked() ? 1 : 0;

    // Saving has to follow the last assignment above, or later values would miss it; the reload
    // comes after the save.
    p.Save();
    p.Load();
}

// Makes the three read-only font fields act like buttons. The dialog installs itself as their
// filter in BuildPages; a handled event returns true and does not reach the field.
bool TDOptions::eventFilter(QObject *watched, QEvent *event)
{
    // Any key but those that move the focus or close the dialog.
    const auto opensOnKey = [event] {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift, the arrow keys and the like carry no text and are left to the field. Tab, Esc and
        // Enter do carry text, so they are excluded by name and keep their usual work in the
        // dialog.
        return !key->text().isEmpty() && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab &&
               key->key() != Qt::Key_Escape && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter;
    };
    // The type test stands before opensOnKey because that lambda casts the event to QKeyEvent
    // without a check of its own.
    const bool opens = event->type() == QEvent::MouseButtonRelease || (event->type() == QEvent::KeyPress && opensOnKey());
    if (opens) {
        if (watched == FGridFont)
            ChooseFont(FGridFont, gridFont_, false);
        else if (watched == FEditorFont)
            ChooseFont(FEditorFont, sqlFont_, true);
        else if (watched == FLogFont)
            ChooseFont(FLogFont, logFont_, true);
        else
            return TDialogForm_Ext::eventFilter(watched, event);
        return true;
    }
    return TDialogForm_Ext::eventFilter(watched, event);
}

// Works on the caller's copy of the font through the reference, starting from its present value.
// Cancelling leaves both font and field untouched, and the preferences change only in FormHide.
void TDOptions::ChooseFont(QLineEdit *field, TPFont &font, bool fixedPitch)
{
    QFontDialog::FontDialogOptions options = QFontDialog::DontUseNativeDialog;
    if (fixedPitch)
        options |= QFontDialog::MonospacedFonts;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, ToQFont(font), this, QString(), options);
    if (!ok)
        return;
    // The old font is passed along because it supplies the parts that the dialog cannot choose.
    font = FromQFont(chosen, font);
    field->setText(font.Name);
}

// Lets the user pick the colour for a box and stores it through SetBoxColor.
void TDOptions::ChooseColor(QPushButton *box)
{
    const TColor current = BoxColor(box);
    // clNone stands for no colour and cannot be shown in the dialog, so the window colour is the
    // starting point in that case.
    const QColor start = current == Colors::clNone ? ToQColor(Colors::clWindow, QPalette::Base) : ToQColor(current, QPalette::Base);
    const QColor chosen = QColorDialog::getColor(start, this, QString(), QColorDialog::DontUseNativeDialog);
    // Cancelling the dialog returns an invalid colour, and the box keeps what it had, clNone
    // included.
    if (chosen.isValid())
        SetBoxColor(box, FromQColor(chosen));
}

// Finds a sensible start folder, then puts the chosen one into the field. For languages and skins,
// text without a slash is taken relative to the stored folder: "extra" with "/srv/lang/" starts at
// "/srv/lang/extra". The other fields start from the language folder when empty. The field may end
// up without a final slash, which FormHide adds.
void TDOptions::ChooseFolder(QLineEdit *field, int titleText, bool languageOrSkin, const QString &storedFolder)
{
    QString start = field->text();
    if (languageOrSkin && !start.contains(u'/'))
        start = storedFolder + start;
    else if (!languageOrSkin && start.isEmpty())
        start = FLanguagePath->text();
    const QString chosen = QFileDialog::getExistingDirectory(this, preferences_.LoadStr(titleText) + u':', start,
                                                             QFileDialog::DontUseNativeDialog);
    if (!chosen.isEmpty())
        field->setText(chosen);
}

// Shows the attribute of the current list entry in the boxes. They are first cleared, and disabled
// when nothing is selected, so no state of the former style remains. The boxes react to clicked
// only, so setting them here writes nothing back.
void TDOptions::SelectStyle()
{
    QListWidgetItem *item = FStyles->currentItem();
    TPEditorAttribute *a = item ? AttributesByName(item->text()) : nullptr;
    for (QCheckBox *box : {FForeground, FBackground, FBold, FItalic, FUnderline}) {
        box->setChecked(false);
        box->setEnabled(item != nullptr);
    }
    if (a) {
        // A colour counts as in use when it differs from clNone; there is no separate flag.
        FForeground->setChecked(a->Foreground != Colors::clNone);
        FBackground->setChecked(a->Background != Colors::clNone);
        FBold->setChecked(a->Style & fsBold);
        FItalic->setChecked(a->Style & fsItalic);
        FUnderline->setChecked(a->Style & fsUnderline);
    }
    // The colour buttons work only while their box is ticked, the same rule that AttributeChanged
    // applies after each click.
    FBForeground->setEnabled(FForeground->isEnabled() && FForeground->isChecked());
    FBBackground->setEnabled(FBackground->isEnabled() && FBackground->isChecked());
}

void TDOptions::ChooseAttributeColor(bool foreground)
{
    TPEditorAttribute *a = FStyles->currentItem() ? AttributesByName(FStyles->currentItem()->text()) : nullptr;
    if (!a)
        return;
    // A reference into editor_, so the assignment below changes the scratch style directly.
    TColor &color = foreground ? a->Foreground : a->Background;
    // A style without its own colour starts from the preview's text or base colour, which is close
    // to what the user sees for it.
    const QColor start = color != Colors::clNone ? ToQColor(color, QPalette::Text)
                         : foreground           ? FPreview->palette().color(QPalette::Text)
                                                : FPreview->palette().color(QPalette::Base);
    const QColor chosen = QColorDialog::getColor(start, this, QString(), QColorDialog::DontUseNativeDialog);
    if (chosen.isValid())
        color = FromQColor(chosen);
    AttributeChanged();
}

// Has to run after each change to a style: it brings the colour buttons in line with their boxes
// and passes editor_ to the preview's highlighter.
void TDOptions::AttributeChanged()
{
    FBForeground->setEnabled(FForeground->isEnabled() && FForeground->isChecked());
    FBBackground->setEnabled(FBackground->isEnabled() && FBackground->isChecked());
    previewHighlighter_->ApplyEditor(*editor_);
    // Text that is already styled does not change by itself, so the editor is told to run the
    // highlighter over it again.
    FPreview->recolor();
}

} // namespace vx
