#include "settings/forms/ShapedTexts.h"

#include <QFontMetrics>
#include <QFontMetricsF>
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
    if (prepare && !found->Prepared) {
        found->Text.setText(text);
        found->Text.setTextFormat(Qt::PlainText);
        found->Text.setPerformanceHint(QStaticText::AggressiveCaching);
        found->Text.prepare(QTransform(), font);
        found->Prepared = true;
    }
    return *found;
}

TShapedTexts::TShaped &TShapedTexts::Line(const QString &text, const QFont &font)
{
    TShaped &shaped = Shaped(text, font, true);
    if (shaped.Height < 0) {
        // A character the font lacks comes from another font, which may be taller.
        QTextLayout layout(text, font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        shaped.Height = line.isValid() ? line.height() : 0;
    }
    return shaped;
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
