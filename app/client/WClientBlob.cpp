// The client window's side of the blob pane: its text menu and the text editor's file actions.

#include "app/client/WClient.h"

#include "app/base/ActionBinder.h"
#include "app/client/ClientActions.h"
#include "app/grid/BlobPane.h"
#include "app/grid/HexView.h"
#include "app/base/ExportDialog.h"
#include "app/base/ImportDialog.h"
#include "app/base/MainAction.h"
#include "app/base/ProgramServices.h"
#include "app/panes/DataBrowserPane.h"
#include "settings/forms/UIFunctions.h"

#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextEdit>

namespace vx {

using namespace Qt::StringLiterals;

// Gives the blob pane's text editor its menu and lets its text be copied to and pasted from files
// through the export and import dialogs. The pane's signals are connected here; FTextEnter binds
// the two file actions when the editor gets the focus and FTextExit frees them.
// UpdateTextFileActions keeps their enabled state on entry, on text changes and before the menu
// opens.
void TWClient::ConnectBlobPane()
{
    TBlobPane *blob = dataBrowser_->BlobPane();
    connect(blob, &TBlobPane::TextMenuRequested, this, [this, blob](const QPoint &at) {
        QMenu *menu = actions_->PopupMenu(u"MText"_s);
        if (!menu)
            return;
        // The edit items serve the focused control: the text, also for a click on the picture.
        if (blob->TextEditor()->isVisible())
            blob->TextEditor()->setFocus();
        actionBinder_->UpdateFocusedActions();
        // Has an effect only while the text has the focus, so it must come after setFocus above.
        UpdateTextFileActions();
        UpdateMenuItemVisibility(menu);
        menu->popup(at);
    });
    connect(blob->TextEditor(), &QPlainTextEdit::textChanged, this, [this] { UpdateTextFileActions(); });
}

void TWClient::UpdateTextFileActions()
{
    TProgramServices *main = ProgramServices();
    QPlainTextEdit *text = dataBrowser_->BlobPane()->TextEditor();
    // The text can also change while another control has the focus. aECopyTo is shared with the
    // log, so its state is touched only when this editor owns it.
    if (!main || !active_ || focusWidget() != text)
        return;
    main->Action(u"aECopyTo"_s)->setEnabled(!text->document()->isEmpty());
    main->Action(u"aEPasteFrom"_s)->setEnabled(!text->isReadOnly());
}

void TWClient::FTextEnter()
{
    TProgramServices *main = ProgramServices();
    if (!main)
        return;
    main->Action(u"aECopyTo"_s)->OnExecute = [this] { TextCopyToFile(); };
    main->Action(u"aEPasteFrom"_s)->OnExecute = [this] { TextPasteFromFile(); };
    UpdateTextFileActions();
}

void TWClient::FTextExit()
{
    TProgramServices *main = ProgramServices();
    if (!main)
        return;
    for (const char *name : {"aECopyTo", "aEPasteFrom"}) {
        main->Action(QString::fromLatin1(name))->OnExecute = nullptr;
        main->Action(QString::fromLatin1(name))->setEnabled(false);
    }
}

void TWClient::TextCopyToFile()
{
    TExportDialog *save = ExportDialog();
    if (!save)
        return;
    QPlainTextEdit *text = dataBrowser_->BlobPane()->TextEditor();
    // The selection; without one the whole text, never an empty file for a filled editor.
    QString selected = text->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
    if (selected.isEmpty())
        selected = text->toPlainText();
    save->ExportType = TExportDialog::etText;
    save->Connection = connection_;
    // Objects and grid are emptied so that nothing from an earlier export remains and SQLText is
    // the only source.
    save->DBObjects.clear();
    save->DBGrid = nullptr;
    save->SQLText = selected;
    save->DefaultFilename = ExplorerFolder() + u'/';
    // Drops the text on each way out, also after a cancelled dialog.
    const auto clear = qScopeGuard([save] { save->SQLText.reset(); });
    if (save->Execute())
        SetExplorerFolder(QFileInfo(save->Filename).absolutePath());
}

void TWClient::TextPasteFromFile()
{
    TImportDialog *import = ImportDialog();
    QPlainTextEdit *editor = dataBrowser_->BlobPane()->TextEditor();
    if (!import || editor->isReadOnly())
        return;
    QString text;
    import->ImportType = TImportDialog::itText;
    import->Connection = connection_;
    import->Database = nullptr;
    import->Table = nullptr;
    import->OnLoadStream = nullptr;
    import->Text = &text;
    import->CodePage = 0;
    import->Path = ExplorerFolder() + u'/';
    // The dialog writes into the local text through this pointer. The guard is declared after text
    // and so runs before text is destroyed, leaving no dangling pointer in the dialog.
    const auto clear = qScopeGuard([import] { import->Text = nullptr; });
    if (!import->Execute())
        return;
    SetExplorerFolder(import->Path);
    // The wizard had the focus: the text goes back into the editor, in place of its selection.
    editor->setFocus();
    // Inserting keeps the undo history, which setPlainText would discard, so the paste can be
    // taken back.
    editor->insertPlainText(text);
}

} // namespace vx
