#pragma once

// The database picker: a multi-select list of a connection's databases, or of the system's
// ODBC data sources, opening the chosen source.

#include "settings/forms/Forms_Ext.h"

#include <QString>

#include <functional>

class QDialogButtonBox;
class QGroupBox;
class QListView;
class QStandardItemModel;

namespace vx {

class TCConnection;
class TODBCSource;
class TPPreferences;

class TDDatabases : public TDialogForm_Ext {
    Q_OBJECT
public:
    explicit TDDatabases(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDDatabases() override;

    // Database mode; wins when both are set.
    TCConnection *Connection = nullptr;
    // Data-source mode: opened with the chosen source before the picker closes.
    TODBCSource *ODBCConnection = nullptr;
    // In: the names to preselect, comma separated; out on OK: the chosen names joined by ",".
    QString DatabaseNames;
    // The login for a data source: user and password, false when cancelled. Unset: the
    // source's own stored login is used.
    std::function<bool(QString &user, QString &password)> OnLogin;

    bool Execute();

    QListView *FDatabases = nullptr;
    QStandardItemModel *Items = nullptr;
    QDialogButtonBox *Buttons = nullptr;

    void done(int result) override;

protected:
    void CMChangePreferences() override;
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    bool OpenDataSource();
    void StoreBounds();
    bool DatabaseMode() const { return Connection != nullptr; }

    TPPreferences &preferences_;
    QGroupBox *group_ = nullptr;
    QSize designSize_;
};

// The one instance, made on first use with the main window's preferences.
TDDatabases *DDatabases();

} // namespace vx
