#pragma once

// INI files with the semantics of the Windows profile functions, which language files, skins
// and settings exports were written for. Not QSettings: that one splits at "\" and ",",
// escapes names and reorders the file.
//
// Reading: section and key names match without regard to case; blanks around names and
// values are trimmed; lines beginning with ";" are comments; the value is everything after
// the first "="; the first occurrence of a key wins; one pair of matching enclosing quotes
// (" or ') is dropped. The whole file is decoded before it is parsed, so double-byte code
// pages whose trail bytes look like "[", "]" or "\" are safe.
//
// Writing keeps the file's other lines and their order, replaces a key in place, appends new
// keys to their section and new sections to the file, and saves atomically as UTF-8 with a
// byte order mark, with no limit on the length of a value.

#include "access/Errors.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vx {

// A name or value an INI file cannot hold (a line break, "=" in a key, "]" in a section).
class EIniFileError : public EVxError {
public:
    explicit EIniFileError(const QString &message) : EVxError(message) {}
};

class IniFile {
public:
    // Decode by the byte order mark when there is one (UTF-8, UTF-16LE/BE); otherwise as
    // UTF-8 when the bytes are valid UTF-8, else as Windows-1252.
    static constexpr unsigned AutoDetect = 0xFFFFFFFFu;

    // A missing file gives an empty INI file (FileExisted() false) that Save() creates.
    // codePage: a Windows code page number for files without a byte order mark.
    explicit IniFile(const QString &fileName, unsigned codePage = AutoDetect);

    // One value read before the file's code page is known (decoded as Latin-1 unless a byte
    // order mark says otherwise), for "[Font] CodePage" of a language file.
    static std::optional<QString> PeekString(const QString &fileName, const QString &section, const QString &key);

    QString FileName() const { return fileName_; }
    bool FileExisted() const { return existed_; }
    // The code page the file was decoded with.
    unsigned CodePage() const { return codePage_; }
    // Why the file could not be read or the last save failed; empty otherwise.
    QString ErrorString() const { return error_; }

    // As the platform's INI object has it: a section exists when it holds a key.
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Decimal, "$" hex or "0x" hex (hex may use all 32 bits); anything else keeps the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // The same, with a read number capped to [minimum, maximum].
    int ReadInteger(const QString &section, const QString &key, int defaultValue, int minimum, int maximum) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const; // any non-zero number
    // "dd/MM/yyyy hh:mm:ss" (as written), then the locale's short format, then ISO 8601.
    QDateTime ReadDateTime(const QString &section, const QString &key, const QDateTime &defaultValue) const;

    // Section names in file order, each once, in the spelling of its first header.
    QStringList ReadSections() const;
    // Key names of a section in file order, each once, in the spelling of its first line.
    QStringList ReadSection(const QString &section) const;
    // Every key line of a section in file order, duplicates included; values trimmed but
    // with their quotes, as the raw section read returns them.
    struct KeyValue {
        QString Key;
        QString Value;
    };
    std::vector<KeyValue> ReadSectionValues(const QString &section) const;

    // Throw EIniFileError for a value with CR or LF: written raw it would turn the following
    // text into lines of its own. A value that begins and ends with the same quote, or with
    // blanks, gets one more pair of double quotes, so that reading gives it back unchanged.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    // Always the fixed form "dd/MM/yyyy hh:mm:ss", so the file reads back under any locale.
    void WriteDateTime(const QString &section, const QString &key, const QDateTime &value);
    void EraseSection(const QString &section);
    // Deletes every line of the key in the section.
    void DeleteKey(const QString &section, const QString &key);

    bool IsModified() const { return modified_; }
    // Writes the file atomically when it changed; false on failure (see ErrorString()). A new
    // file gets mode 0600: settings exports may hold passwords. An existing file keeps its mode.
    bool UpdateFile();
    bool Save() { return UpdateFile(); }

private:
    struct Line {
        QString text; // as written to the file
        bool isKey = false;
        QString key; // trimmed
        QString value; // trimmed, quotes kept
    };
    struct Section {
        QString name; // null for the lines before the first header
        QString header; // the header line as read
        std::vector<Line> lines;
    };

    void Parse(const QString &text);
    const Line *Find(const QString &section, const QString &key) const;
    Section *FindSection(const QString &section);
    static Line KeyLine(const QString &key, const QString &value);

    QString fileName_;
    unsigned codePage_ = 65001;
    bool existed_ = false;
    bool modified_ = false;
    bool crlf_ = false;
    bool readFailed_ = false; // never overwrite a file that could not be read
    QString error_;
    std::vector<Section> sections_; // [0]: lines before the first header
};

} // namespace vx
