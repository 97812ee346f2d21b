#pragma once

// Language files: every text the program shows is looked up by its number, first in the
// chosen language file, then in the built-in English table.
//
// File format (an INI file):
//   [Font]     CodePage=<Windows code page of the texts; 65001 UTF-8, 65000 UTF-7>
//   [Language] LanguageId=<Windows language identifier>
//   [Strings]  <number>=<text>   "\n" and "\r" in a text stand for LF and CR;
//                                "%1".."%3" are filled in by LoadStr.

#include <QHash>
#include <QString>
#include <QStringList>

namespace vx {

class TPLanguage {
public:
    // Numbers outside 1..kMaxTextNumber are ignored (and reported), so a file cannot make
    // the table grow without bound. Far above any number the program asks for.
    static constexpr int kMaxTextNumber = 65535;
    // What a missing or unreadable file gives.
    static constexpr unsigned kMissingFileCodePage = 1250;
    static constexpr int kMissingFileLanguageId = 9;

    // Reads the whole file once. Never throws: a missing or unreadable file gives an empty
    // language, whose texts are all the built-in ones.
    explicit TPLanguage(const QString &fileName);

    QString FileName() const { return fileName_; }
    // The "[Font] CodePage" of the file. Without that key: 65001 when the file is valid
    // UTF-8, else 1252.
    unsigned CodePage() const { return codePage_; }
    int LanguageId() const { return languageId_; }

    // The file's text of the number when the file gives a non-empty one, else the built-in
    // text (empty when there is none); trimmed, then "\n" and "\r" replaced. No placeholders.
    QString LoadStr(int number) const;
    // Whether the file gives a non-empty text for the number.
    bool HasText(int number) const { return strings_.contains(number); }
    // How many numbers the file gives a text for.
    int TextCount() const { return int(strings_.size()); }

    // Why the file could not be read, or which of its lines were ignored; empty when none.
    QStringList Problems() const { return problems_; }

private:
    void Report(const QString &message);

    QString fileName_;
    unsigned codePage_ = kMissingFileCodePage;
    int languageId_ = kMissingFileLanguageId;
    // Sparse: a file's numbers are not trusted to be small or dense. Stored decoded and
    // unescaped, so a look-up does no work.
    QHash<int, QString> strings_;
    QStringList problems_;
};

// The text of a number from the language (built-in texts when language is null), with every
// "%1" replaced by p1, then every "%2" by p2, then every "%3" by p3; a placeholder that an
// earlier parameter brought in is replaced as well.
QString LoadStr(const TPLanguage *language, int number, const QString &p1 = {}, const QString &p2 = {},
                const QString &p3 = {});

} // namespace vx
