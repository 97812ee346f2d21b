/*
 * Defines the interface of an export dialog, with its settings as plain fields and two ways to run
 * it; ExportDialog() returns null, so callers must test it.
 */
#pragma once
// Placeholder until the export dialog lands.
#include <QString>
namespace vx {
class TCConnection;
class TExportDialog {
public:
    virtual ~TExportDialog() = default;
    int ExportType = 0;
    TCConnection *Connection = nullptr;
    QString SQLText;
    QString DefaultFilename;
    QString Filename;
    unsigned CodePage = 0;
    virtual bool Execute() = 0;
    virtual bool ExecuteFile(const QString &fileName) = 0;
};
inline TExportDialog *ExportDialog() { return nullptr; }
}
