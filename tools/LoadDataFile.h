#pragma once

// The temporary file a LOAD DATA import writes its rows to: one line per row, values enclosed
// by "'" and escaped by "\", NULL as \N, lines ending in CR LF, always UTF-8 (the statement
// declares it). Table data in the clear: the file is readable by the user only and is removed
// with the object, on every path. Streamed, the lines go to a pipe the statement reads while
// they are made, and the empty file only holds the name the statement gives.

#include <QString>
#include <QTemporaryFile>

#include <functional>
#include <memory>
#include <optional>

namespace vx {

class TCConnection;
class TCTable;
class TLocalFilePipe;

class TLoadDataFile {
public:
    TLoadDataFile();
    ~TLoadDataFile();
    TLoadDataFile(const TLoadDataFile &) = delete;
    TLoadDataFile &operator=(const TLoadDataFile &) = delete;

    // Creates the file; false with the system's message.
    bool Open(QString &error);
    QString FileName() const { return file_.fileName(); }

    // Appends one value to a line under construction; the separator is the caller's. Nothing
    // is NULL.
    static void AppendValue(QString &line, const std::optional<QString> &value);
    // A value that is no NULL.
    static void AppendText(QString &line, QStringView value);
    // Writes the line and its CR LF; lines are kept and written in large pieces, so a failure
    // may show only at a later line or at Flush.
    bool WriteLine(const QString &line, QString &error);
    // Writes what is kept; the file then holds every line (streamed: the pipe is finished).
    bool Flush(QString &error);

    // From now on the lines go to the pipe. Wait runs while the pipe is full; false from it
    // stops the writing.
    void StreamTo(std::shared_ptr<TLocalFilePipe> pipe, std::function<bool()> wait);
    // A write failed without an error of its own: the statement stopped reading, or Wait
    // said stop.
    bool Stopped() const { return stopped_; }

    // The statement that loads the file into columns (quoted, joined by ",") of the table.
    QString SQL(const TCTable &table, const QString &columns, bool replace) const;

    // What the server said of the LOAD DATA just run when it skipped rows or warned: its info
    // line and SHOW WARNINGS, one line each; empty when all went in as they were.
    static QString ServerReport(TCConnection &connection);

private:
    bool WritePending(QString &error);

    QTemporaryFile file_;
    QString pending_;
    std::shared_ptr<TLocalFilePipe> pipe_;
    std::function<bool()> wait_;
    bool stopped_ = false;
};

} // namespace vx
