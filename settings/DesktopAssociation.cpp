#include "settings/DesktopAssociation.h"

#include "settings/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

QString WithSlash(const QString &folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

// Not IniFile: that one writes a byte order mark, which the key-file format of desktop entries
// and mimeapps.list does not allow (a reader that does not skip it sees no first group), and it
// places new keys and sections in its own way. These files take the exact lines below.
struct IniLines {
    QStringList lines;

    // The index of "[section]", or -1.
    int Section(const QString &section) const
    {
        for (int i = 0; i < int(lines.size()); ++i)
            if (lines[i].trimmed() == u'[' + section + u']')
                return i;
        return -1;
    }
    // The index of "key=" within the section starting at sectionLine, or -1.
    int Key(int sectionLine, const QString &key) const
    {
        for (int i = sectionLine + 1; i < int(lines.size()); ++i) {
            const QString line = lines[i].trimmed();
            if (line.startsWith(u'['))
                break;
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0 && line.left(eq).trimmed() == key)
                return i;
        }
        return -1;
    }
    QString Value(int line) const { return lines[line].mid(lines[line].indexOf(u'=') + 1).trimmed(); }
};

IniLines ReadIniLines(const QString &fileName)
{
    QFile file(fileName);
    IniLines ini;
    if (file.open(QIODevice::ReadOnly))
        ini.lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString &line : ini.lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!ini.lines.isEmpty() && ini.lines.last().isEmpty())
        ini.lines.removeLast();
    return ini;
}

bool WriteText(const QString &fileName, const QString &text)
{
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size() && file.commit();
}

QStringList DesktopIds(const QString &value)
{
    QStringList ids = value.split(u';', Qt::SkipEmptyParts);
    for (QString &id : ids)
        id = id.trimmed();
    ids.removeAll(QString());
    return ids;
}

const QString kDefaultApplications = u"Default Applications"_s;

} // namespace

QString DesktopExecLine(const QString &programFile)
{
    // Quoting rules of the Exec key first: inside double quotes, ", `, $ and \ are escaped
    // with a backslash; a literal % is doubled everywhere.
    QString quoted = u"\""_s;
    for (const QChar c : programFile) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u"\" %u"_s;
    // Then the escapes of every string value, which the reader undoes before the quoting.
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\': value += u"\\\\"_s; break;
        case '\n': value += u"\\n"_s; break;
        case '\t': value += u"\\t"_s; break;
        case '\r': value += u"\\r"_s; break;
        default: value += c;
        }
    }
    return value;
}

TDesktopAssociation::TDesktopAssociation(QString programFile) : programFile_(std::move(programFile)) {}

QString TDesktopAssociation::DesktopFilePath()
{
    return WithSlash(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation)) +
           TPPreferences::DesktopFileName.toString();
}

QString TDesktopAssociation::MimeAppsListPath()
{
    return WithSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) + u"mimeapps.list"_s;
}

bool TDesktopAssociation::IsAssociated(const QString &mimeType) const
{
    const IniLines list = ReadIniLines(MimeAppsListPath());
    const int section = list.Section(kDefaultApplications);
    const int line = section < 0 ? -1 : list.Key(section, mimeType);
    if (line < 0)
        return false;
    const QStringList ids = DesktopIds(list.Value(line));
    if (ids.isEmpty() || ids.first() != TPPreferences::DesktopFileName)
        return false;
    const IniLines entry = ReadIniLines(DesktopFilePath());
    const int group = entry.Section(u"Desktop Entry"_s);
    const int exec = group < 0 ? -1 : entry.Key(group, u"Exec"_s);
    if (exec < 0 || programFile_.isEmpty())
        return false;
    QString program = DesktopExecLine(programFile_);
    program.chop(3); // the field code
    return entry.Value(exec).toUpper().contains(program.toUpper());
}

void TDesktopAssociation::Write(const QString &mimeType, bool on, const TReport &report) const
{
    if (on) {
        const QString entry =
            u"[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Vellomarix\n"
            "Exec="_s +
            DesktopExecLine(programFile_) +
            u"\nTerminal=false\n"
            "MimeType=%1;%2;\n"
            "Categories=Development;Database;\n"_s.arg(TPPreferences::SqlMimeType, TPPreferences::MySQLSchemeMimeType);
        if (!WriteText(DesktopFilePath(), entry)) {
            report(u"desktop-entry"_s, u"The desktop entry \"%1\" cannot be written."_s.arg(DesktopFilePath()));
            return;
        }
    }

    // Only our own entry changes; whatever else the list holds stays as it was.
    IniLines list = ReadIniLines(MimeAppsListPath());
    int section = list.Section(kDefaultApplications);
    if (section < 0) {
        if (!on)
            return;
        list.lines << u'[' + kDefaultApplications + u']';
        section = int(list.lines.size()) - 1;
    }
    const int line = list.Key(section, mimeType);
    QStringList ids = line < 0 ? QStringList() : DesktopIds(list.Value(line));
    ids.removeAll(TPPreferences::DesktopFileName.toString());
    if (on)
        ids.prepend(TPPreferences::DesktopFileName.toString());
    if (line >= 0 && ids.isEmpty())
        list.lines.removeAt(line);
    else if (line >= 0)
        list.lines[line] = mimeType + u'=' + ids.join(u';') + u';';
    else if (on)
        list.lines.insert(section + 1, mimeType + u'=' + ids.join(u';') + u';');
    if (!WriteText(MimeAppsListPath(), list.lines.join(u'\n') + u'\n'))
        report(u"mimeapps:"_s + mimeType, u"The file \"%1\" cannot be written."_s.arg(MimeAppsListPath()));
}

} // namespace vx
