#pragma once

// Reads rich text into a text document: paragraphs, line breaks, tabs, bold, italic, underline,
// font size, colours from the colour table, bytes in the document's code page and Unicode
// characters. Fonts, style sheets, pictures and every other destination are skipped; an
// unbalanced brace ends or leaves a group without harm.

#include <QString>

class QTextDocument;

namespace vx {

class TRTFReader {
public:
    // Replaces the document's content.
    static void Read(const QString &rtf, QTextDocument &document);
    // A text is rich text when it starts with "{\rtf" once repeated "{" after the first are left out.
    static bool IsRTF(const QString &text);
};

} // namespace vx
