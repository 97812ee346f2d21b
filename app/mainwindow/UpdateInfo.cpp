/*
 * Turns the XML documents of the update check into plain values. PADFileURL chooses the address of
 * the version file, ParsePADFile reads the version and two URLs out of such a document, and
 * LoadReleaseNotes picks the feed items newer than the running version. ReadPaths and
 * LoadReleaseNotes each keep a stack of the open element names, so an element counts by its whole
 * path and not by its name alone. Nothing is kept between calls.
 */
#include "app/mainwindow/UpdateInfo.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QStringList>
#include <QXmlStreamReader>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The text of each element path (names joined by "/", below the root) that paths asks for;
// false for XML that is not well-formed or that has a DTD.
bool ReadPaths(const QByteArray &document, const QString &root, QHash<QString, QString> &paths)
{
    QXmlStreamReader reader(document);
    QStringList stack;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return false;
        case QXmlStreamReader::StartElement:
            stack.append(reader.name().toString());
            if (stack.size() == 1 && stack.first() != root)
                return false;
            if (stack.size() > 1) {
                const QString path = stack.mid(1).join(u'/');
                // Only paths the caller put in as keys are read. One that the document lacks keeps
                // its empty text; of a repeated one the last counts.
                if (paths.contains(path))
                    paths[path] = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                // readElementText has consumed the end tag, so the loop will not see it and the
                // name must come off here; otherwise all later paths would be wrong.
                if (reader.isEndElement())
                    stack.removeLast();
            }
            break;
        case QXmlStreamReader::EndElement:
            stack.removeLast();
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

int Number(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // -1 stands for no number, an empty text included, and sorts below every valid part.
    return ok ? value : -1;
}

// Drops everything up to and including the first of separator, trimmed.
QString After(const QString &text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? QString() : text.mid(at + 1).trimmed();
}

// Without the separator the whole text stays, while After gives nothing: "Version 2.0" still
// yields the minor number 0.
QString Before(const QString &text, QChar separator)
{
    const qsizetype at = text.indexOf(separator);
    return at < 0 ? text : text.left(at);
}

} // namespace

QString TPadInfo::VersionText() const
{
    return u"%1.%2  (Build %3.%4)"_s.arg(Version.Major).arg(Version.Minor).arg(Version.Patch).arg(Version.Build);
}

std::optional<TPadInfo> ParsePADFile(const QByteArray &document)
{
    QHash<QString, QString> paths{
        {u"Program_Info/Program_Version_Major"_s, QString()}, {u"Program_Info/Program_Version_Minor"_s, QString()},
        {u"Program_Info/Program_Version_Patch"_s, QString()}, {u"Program_Info/Program_Version_Build"_s, QString()},
        {u"Web_Info/News_URLs/RSS_URL"_s, QString()},          {u"Web_Info/Download_URLs/Primary_Download_URL"_s, QString()},
    };
    if (!ReadPaths(document, u"XML_DIZ_INFO"_s, paths))
        return std::nullopt;
    TPadInfo info;
    info.Version = {Number(paths[u"Program_Info/Program_Version_Major"_s]),
                    Number(paths[u"Program_Info/Program_Version_Minor"_s]),
                    Number(paths[u"Program_Info/Program_Version_Patch"_s]),
                    Number(paths[u"Program_Info/Program_Version_Build"_s])};
    // A missing element arrives here as -1. Missing URLs do not reject the document; they stay
    // empty.
    if (info.Version.Major <= 0 || info.Version.Minor < 0 || info.Version.Patch < 0 || info.Version.Build < 0)
        return std::nullopt;
    info.RSSURL = paths[u"Web_Info/News_URLs/RSS_URL"_s];
    info.DownloadURL = paths[u"Web_Info/Download_URLs/Primary_Download_URL"_s];
    return info;
}

QString PADFileURL(const QString &programFolder, const QString &builtIn)
{
    // Without a built-in address the file has a name of its own.
    const QString name = builtIn.isEmpty() ? u"vellomarix-pad.xml"_s : builtIn.mid(builtIn.lastIndexOf(u'/') + 1);
    // Joined without a separator, so programFolder must end in one.
    const QString local = programFolder + name;
    QFile file(local);
    if (!QFileInfo(local).isFile() || !file.open(QIODevice::ReadOnly))
        return builtIn;
    QHash<QString, QString> paths{{u"Web_Info/Application_URLs/Application_XML_File_URL"_s, QString()}};
    // The local file is small; a large one is not ours.
    if (!ReadPaths(file.read(1 << 20), u"XML_DIZ_INFO"_s, paths))
        return builtIn;
    const QString named = paths.value(u"Web_Info/Application_URLs/Application_XML_File_URL"_s);
    return named.isEmpty() ? builtIn : named;
}

// Cuts the title down from the left: "Version 1.2, Build 3.4" leaves "1.2, Build 3.4" for Major 1,
// "2, Build 3.4" for Minor 2, then "Build 3.4", "3.4" for Patch 3 and "4" for Build 4. Where a
// separator is missing the rest is empty, so the parts after it become -1.
TVersion ParseItemVersion(const QString &title)
{
    QString rest = After(title, u' ');
    TVersion version;
    version.Major = Number(Before(rest, u'.'));
    rest = After(rest, u'.');
    version.Minor = Number(Before(rest, u','));
    rest = After(rest, u',');
    rest = After(rest, u' ');
    version.Patch = Number(Before(rest, u'.'));
    rest = After(rest, u'.');
    version.Build = Number(rest);
    return version;
}

TReleaseNotes LoadReleaseNotes(const QByteArray &feed, const TVersion &running, const QString &bugfixes)
{
    TReleaseNotes notes;
    QXmlStreamReader reader(feed);
    QStringList stack;
    QString itemTitle, itemDescription;
    bool any = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return {};
        case QXmlStreamReader::StartElement: {
            stack.append(reader.name().toString());
            const QString path = stack.join(u'/');
            if (path == u"rss/channel/title"_s || path == u"rss/channel/item/title"_s ||
                path == u"rss/channel/item/description"_s) {
                const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                if (path == u"rss/channel/title"_s)
                    notes.Title = text.trimmed();
                else if (path == u"rss/channel/item/title"_s)
                    itemTitle = text.trimmed();
                else
                    itemDescription = text.trimmed();
                // The end tag is consumed here as well, so the EndElement case will not take the
                // name off.
                stack.removeLast();
            } else if (path == u"rss/channel/item"_s) {
                // An item without a title or description must not take over those of the item
                // before.
                itemTitle.clear();
                itemDescription.clear();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // Tested while the item is still on the stack. A title without numbers has -1 in every
            // part and so is not newer than a real version.
            if (stack.join(u'/') == u"rss/channel/item"_s && ParseItemVersion(itemTitle) > running) {
                notes.Text += itemTitle + u":\n"_s + QString(itemDescription).replace(u"; "_s, u"\n"_s) + u"\n\n"_s;
                any = true;
            }
            stack.removeLast();
            break;
        default:
            break;
        }
    }
    // An error late in the feed also discards the items gathered so far: the notes come whole or
    // with Valid false.
    if (reader.hasError())
        return {};
    if (!any)
        notes.Text = bugfixes + u'\n';
    notes.Valid = true;
    return notes;
}

} // namespace vx
