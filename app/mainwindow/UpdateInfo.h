#pragma once

// The version file (a PAD document) and the release notes feed of the update check, read with
// a streaming reader that refuses document type declarations.

#include <QByteArray>
#include <QString>

#include <compare>
#include <optional>

namespace vx {

// Compared part by part from the left, so a build of 150 never passes the next release.
struct TVersion {
    int Major = -1, Minor = -1, Patch = -1, Build = -1;
    auto operator<=>(const TVersion &) const = default;
};

struct TPadInfo {
    TVersion Version;
    QString DownloadURL;
    QString RSSURL;
    // "M.m  (Build p.b)".
    QString VersionText() const;
};

// Nothing when the document is no well-formed XML without a DTD, or its version numbers are
// missing (Major > 0, the others >= 0 are needed).
std::optional<TPadInfo> ParsePADFile(const QByteArray &document);

// The version file's address: the built-in one, unless the program folder holds a file of the
// same name (without a built-in one: "vellomarix-pad.xml") that names another
// (Web_Info/Application_URLs/Application_XML_File_URL). Empty: there is none.
QString PADFileURL(const QString &programFolder, const QString &builtIn);

struct TReleaseNotes {
    QString Title; // the channel's title
    QString Text;  // the newer items, or bugfixes
    bool Valid = false;
};

// The feed's items newer than running: "title:", the description with "; " as line breaks, an
// empty line; bugfixes and a line break when none is newer.
TReleaseNotes LoadReleaseNotes(const QByteArray &feed, const TVersion &running, const QString &bugfixes);

// The version of a feed item's title ("Version 1.2, Build 3.4"); parts that are no number are -1.
TVersion ParseItemVersion(const QString &title);

} // namespace vx
