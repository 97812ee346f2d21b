#pragma once

// The server behind a client window: the connection, the server's defaults, its processes,
// status values, variables, plugins, the statement run at every login, its start time with
// the shutdown, and the tail of its error log. It runs its own operations: list operations at
// once, the defaults on OK.

#include "app/base/ObjectDialogServer.h"
#include "editors/EditorDialog.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTreeView;

namespace vx {

class TCharsetCollationPair;
class TTextTableModel;
struct TCProcess;
class TDropDownComboBox;

// The last bytes of a file, at most limit, from the start of a line; empty when it cannot be
// read. A log may be far larger than anyone reads on screen.
QString FileTail(const QString &path, qint64 limit);

class TDServer : public TEditorDialog, public TServerDialog {
    Q_OBJECT
public:
    explicit TDServer(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDServer() override;

    bool Execute() override;

    static constexpr int DesignWidth = 480;
    static constexpr int DesignHeight = 380;
    static constexpr qint64 ErrorLogLimit = 4 * 1024 * 1024;

    QTabWidget *PageControl;
    QWidget *TSBasics, *TSProcesses, *TSStati, *TSVariables, *TSUsers, *TSHosts, *TSAutostart, *TSPlugins, *TSExtras,
        *TSErrors;
    QGroupBox *GConnection, *GBasics, *GService;
    QLabel *FLHost, *FHost, *FLVersion, *FVersion, *FLComment, *FComment, *FLUser, *FUser, *FLLibVersion, *FLibVersion;
    QLabel *FLDefaultCharset, *FLCollation, *FLUptime, *FUptime;
    QComboBox *FDefaultCharset;
    TDropDownComboBox *FCollation;
    QTreeView *FProcesses, *FStati, *FVariables, *FUsers, *FHosts, *FPlugins;
    QPlainTextEdit *FAutostart, *FErrors;
    QPushButton *FBShutdown;
    QAction *miAdd, *miDelete, *miProperties;

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override { return true; }
    void Store() override;
    void Finish(bool accepted) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // The rows a list of this dialog shows.
    static TTextTableModel *Rows(QTreeView *list);

private:
    void PageShown();
    void ListProcesses();
    void ListStati();
    void ListVariables();
    void ListUsers();
    void ListHosts();
    void ListPlugins();
    void ListPairs(QTreeView *list, const std::vector<std::pair<QString, QString>> &pairs);
    void ForgetLists();
    // The first column of each selected row.
    static QStringList SelectedCaptions(QTreeView *list);
    void UpdateMenu();
    void DeleteSelected();
    void EditSelected();
    void AddEntry();
    void EditProcess();
    void EditUser();
    void EditHost();
    // A list operation that changed the server: the list is read again, Cancel reads Close.
    void ListChanged(QTreeView *list);
    void Shutdown();
    void Changed();
    bool HasSuper();

    std::unique_ptr<TCharsetCollationPair> charsets_;
    QString hostText_;
    // What the lists show, as read: the connection's own lists may be read again meanwhile.
    std::vector<TCProcess> processes_;
    std::vector<std::pair<QString, QString>> stati_, variables_, plugins_;
    std::vector<std::array<QString, 3>> users_;
    QStringList hosts_;
};

} // namespace vx
