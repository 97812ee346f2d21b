#pragma once

// One-line texts laid out once per font and kept: a window repainted on every activation, focus
// change or scroll would otherwise lay out each of its texts anew every time. Bounded: a cache
// that grows past its bound starts again empty.

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QStaticText>
#include <QString>

#include <cstddef>
#include <vector>

namespace vx {

class TShapedTexts {
public:
    struct TShaped {
        QStaticText Text; // laid out when first drawn: a measured text may never be shown
        bool Prepared = false;
        qreal Width = 0; // as laid out
        int Extent = 0;  // whole pixels
        qreal Height = 0; // of its line (its fonts' ascent and descent); once laid out
        QRectF Ink; // what its glyphs cover, from the top left it is drawn at; once laid out
    };

    // fonts: how many fonts are kept at once.
    explicit TShapedTexts(std::size_t fonts) : maxFonts_(fonts) {}

    // The text measured in that font; laid out too with prepare (with its line's height and what
    // its glyphs cover). The reference holds until the next call.
    TShaped &Shaped(const QString &text, const QFont &font, bool prepare);
    // Lays out a text measured by Shaped, in the same font.
    static void Prepare(TShaped &shaped, const QString &text, const QFont &font);
    // The text cut to the width with an ellipsis.
    QString Elided(const QString &text, const QFont &font, Qt::TextElideMode mode, int width);

private:
    struct TFontTexts {
        QFont Font;
        QHash<QString, TShaped> Texts;
        QHash<QString, QString> Elided; // by width, mode and text
    };
    // The cache of that font, made if not there yet.
    TFontTexts &TextsOf(const QFont &font);

    std::size_t maxFonts_;
    std::vector<TFontTexts> fonts_;
};

} // namespace vx
