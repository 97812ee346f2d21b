#include "settings/forms/ShapedTexts.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// Enough for the rows of several screens of a wide list; past it the texts are shaped anew.
constexpr qsizetype MaxShaped = 8192;

} // namespace

TShapedTexts::TFontTexts &TShapedTexts::TextsOf(const QFont &font)
{
    auto fonts = std::find_if(fonts_.begin(), fonts_.end(), [&font](const TFontTexts &f) { return f.Font == font; });
    if (fonts != fonts_.end())
        return *fonts;
    if (fonts_.size() >= maxFonts_)
        fonts_.clear();
    fonts_.push_back({font, {}, {}});
    return fonts_.back();
}

TShapedTexts::TShaped &TShapedTexts::Shaped(const QString &text, const QFont &font, bool prepare)
{
    QHash<QString, TShaped> &texts = TextsOf(font).Texts;
    auto found = texts.find(text);
    if (found == texts.end()) {
        if (texts.size() >= MaxShaped)
            texts.clear();
        TShaped shaped;
        shaped.Width = QFontMetricsF(font).horizontalAdvance(text);
        shaped.Extent = int(std::ceil(shaped.Width));
        found = texts.insert(text, shaped);
    }
    if (prepare)
        Prepare(*found, text, font);
    return *found;
}

void TShapedTexts::Prepare(TShaped &shaped, const QString &text, const QFont &font)
{
    if (shaped.Prepared)
        return;
    shaped.Text.setText(text);
    shaped.Text.setTextFormat(Qt::PlainText);
    shaped.Text.setPerformanceHint(QStaticText::AggressiveCaching);
    shaped.Text.prepare(QTransform(), font);
    // Laid out as the static text lays itself out: one line from the top left, leading included.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    // Its line's height as a line of that text is laid out without leading: a character the font
    // lacks comes from another font, which may be taller.
    shaped.Height = line.isValid() ? std::ceil(line.ascent() + line.descent()) : 0;
    // Each glyph's own box: a run's box is its line's, as tall as the row of a list laid out
    // to the font's height, and would keep every such cell clipped.
    shaped.Ink = QRectF();
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            shaped.Ink |= raw.boundingRect(glyphs[i]).translated(positions[i]);
    }
    shaped.Prepared = true;
}

QString TShapedTexts::Elided(const QString &text, const QFont &font, Qt::TextElideMode mode, int width)
{
    // By the text, the width and the mode: a column keeps its width between repaints.
    QString key = QString::number(width) + u'/' + QString::number(int(mode)) + u'/' + text;
    QHash<QString, QString> &cuts = TextsOf(font).Elided;
    if (const auto found = cuts.constFind(key); found != cuts.constEnd())
        return *found;
    if (cuts.size() >= MaxShaped)
        cuts.clear();
    return *cuts.insert(std::move(key), QFontMetrics(font).elidedText(text, mode, width));
}

} // namespace vx
