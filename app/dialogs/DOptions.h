#pragma once

// The preferences dialog: every global preference on one of seven pages. OK writes every page,
// saves the preferences and reloads them; the caller then tells every window.

#include "settings/Preferences.h"
#include "settings/forms/Forms_Ext.h"

#include <QList>
#include <QString>

#include <memory>
#include <utility>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QsciScintilla;

namespace vx {

class TMainHighlighter;

class TDOptions : public TDialogForm_Ext {
    Q_OBJECT
public:
    explicit TDOptions(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDOptions() override;

    // True on OK; the preferences are then saved and reloaded.
    bool Execute();
    // The preview's attribute of a style caption; nullptr for an unknown caption.
    TPEditorAttribute *AttributesByName(const QString &caption);

    QTabWidget *Pages = nullptr;
    // View
    QComboBox *FLanguage = nullptr, *FSkin = nullptr;
    QCheckBox *FToolsInNavigator = nullptr;
    // Data View
    QLineEdit *FGridFont = nullptr;
    QCheckBox *PGridNullBGColorEnabled = nullptr, *FGridNullText = nullptr, *FGridShowMemoContent = nullptr,
              *FGridShowBlobContent = nullptr, *FGridRowBGColorEnabled = nullptr, *FGridIndexBGColorEnabled = nullptr,
              *FGridCurrRowBGColorEnabled = nullptr;
    QPushButton *PGridNullBGColor = nullptr, *FBGridNullBGColor = nullptr, *PGridCurrRowBGColor = nullptr,
                *FBGridCurrRowBGColor = nullptr, *FBGridFont = nullptr;
    QSpinBox *FMaxColumnWidth = nullptr;
    // Editor
    QLineEdit *FEditorFont = nullptr;
    QPushButton *FBEditorFont = nullptr, *PEditorCurrRowBGColor = nullptr, *FBEditorCurrRowBGColor = nullptr;
    QCheckBox *FEditorLinenumbers = nullptr, *FEditorAutoIndent = nullptr, *FEditorTabAccepted = nullptr,
              *FEditorTabToSpaces = nullptr, *FEditorCompletitionEnabled = nullptr,
              *FEditorCurrRowBGColorEnabled = nullptr;
    QSpinBox *FEditorTabWidth = nullptr, *FEditorRightEdge = nullptr, *FEditorCompletitionTime = nullptr;
    // Highlighting
    QListWidget *FStyles = nullptr;
    QCheckBox *FForeground = nullptr, *FBackground = nullptr, *FBold = nullptr, *FItalic = nullptr,
              *FUnderline = nullptr;
    QPushButton *FBForeground = nullptr, *FBBackground = nullptr;
    QsciScintilla *FPreview = nullptr;
    // SQL Log
    QLineEdit *FLogFont = nullptr;
    QPushButton *FBLogFont = nullptr;
    QCheckBox *FLogLinenumbers = nullptr, *FLogHighlighting = nullptr, *FLogTime = nullptr, *FLogResult = nullptr;
    QSpinBox *FLogLineCount = nullptr;
    // Files
    QLineEdit *FLanguagePath = nullptr, *FSkinPath = nullptr, *FMySQLMacroPath = nullptr, *FMacroPath = nullptr,
              *FUserPath = nullptr;
    QPushButton *FBLanguagePath = nullptr, *FBSkinPath = nullptr, *FBMySQLMacroPath = nullptr, *FBMacroPath = nullptr,
                *FBUserPath = nullptr;
    QCheckBox *FAssociateSQL = nullptr, *FAssociateMySQLProtocol = nullptr;
    // Updates
    QRadioButton *FUpdateCheckNever = nullptr, *FUpdateCheckStartup = nullptr, *FUpdateCheckDay = nullptr;

    QDialogButtonBox *Buttons = nullptr;
    QPushButton *FBOk = nullptr, *FBCancel = nullptr, *FBHelp = nullptr;

    void done(int result) override;

protected:
    void CMChangePreferences() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildPages();
    void FormShow();
    void FormHide();
    void FillLists();
    void ChooseFont(QLineEdit *field, TPFont &font, bool fixedPitch);
    void ChooseColor(QPushButton *box);
    void ChooseFolder(QLineEdit *field, int titleText, bool languageOrSkin, const QString &storedFolder);
    void SelectStyle();
    void ChooseAttributeColor(bool foreground);
    void AttributeChanged();
    void UpdateEnabled();
    QString NormalizedFolder(const QString &text) const;

    TPPreferences &preferences_;
    // The language and skin files found: (name, file).
    QList<std::pair<QString, QString>> languages_, skins_;
    TPFont gridFont_, sqlFont_, logFont_;
    // The highlighter page edits this copy; OK takes its attributes.
    std::unique_ptr<TPEditor> editor_;
    TMainHighlighter *previewHighlighter_ = nullptr;
    // Each range-bound field with the stored value and what it showed of it: an untouched field
    // keeps a stored value its range cannot show.
    struct Bounded {
        QSpinBox *Field;
        int Stored;
        int Shown;
    };
    QList<Bounded> bounded_;
};

} // namespace vx
