#pragma once

// mysql:// addresses of places inside a server:
//   mysql://[user[:password]@]host[:port]/[view/][database/[table/]][?name=value{&name=value}]
// Database and table segments and parameter values travel as UTF-8, percent-encoded; every
// byte but A-Z a-z 0-9 "-" "." "_" "~" is encoded when an address is built, so names holding
// "/", "?", "&", "=", "#" or "%" cannot change the address's shape. Parsing takes older,
// more lightly escaped addresses as they are.

#include <QByteArray>
#include <QString>

#include <optional>

namespace vx {

class TUURI {
public:
    // The cleared address: scheme "mysql", no user, password or host, port 0, path "/".
    TUURI();
    // Text that does not begin with exactly "mysql://" gives the cleared address. An address
    // whose parts cannot be split (or are too long) throws EConvertError.
    explicit TUURI(const QString &address);
    virtual ~TUURI() = default;
    TUURI(const TUURI &) = default;
    TUURI &operator=(const TUURI &) = default;

    virtual QString GetAddress() const;
    virtual QString Unescape(const QByteArray &text) const;
    virtual QByteArray Escape(const QString &text) const;
    // Resets scheme, user, password, host, port, path and query; leaves View, Database and Table.
    virtual void Clear();

    void SetScheme(const QString &scheme);
    void SetPath(const QString &path);
    void SetView(const QString &view);
    void SetDatabase(const QString &name);
    void SetTable(const QString &name);

    // Absent when the query has no such name (matched without regard to case) or an empty
    // value, except that "name=" written with the same case gives the empty text.
    std::optional<QString> GetParam(const QString &name) const;
    // Sets, replaces in place or (for an empty text) removes one query parameter.
    void SetParam(const QString &name, const QString &value);
    void SetParam(const QString &name, qint64 value);

    // Written through the setters above, which keep Path in step with View, Database and Table.
    QString Database;
    QString Table;
    QString Param; // the query with its leading "?", as written; empty when there is none
    QString Path;  // as written, segments escaped; "/" when empty
    QString Scheme;
    QString View; // "objects", "browser", "editor", "tools" or empty

    // As written in the address; the user name and password are not unescaped.
    QString Host;
    QString Username;
    QString Password;
    quint16 Port = 0; // 0: no port is written; a parsed address has one (3306 when it names none)

private:
    void RebuildPath();
};

// The "file:" URL of an absolute file path; throws EConvertError for anything else (a relative
// path, or text that is a URL already).
QString FilenameToURL(const QString &path);
// The file path of a local "file:" URL; throws EConvertError for anything else.
QString URLToFilename(const QString &url);

} // namespace vx
