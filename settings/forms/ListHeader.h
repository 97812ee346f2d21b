#pragma once

// A list's column header that keeps what each section's caption measures. The header asks the
// style for every section's size whenever its model is reset or its rows change, and the style
// lays the caption out each time; a list refilled on every click would measure the same few
// captions again and again. Sections the model gives a size, a font or a picture of its own are
// measured each time, as before.

#include <QFont>
#include <QHash>
#include <QHeaderView>

class QTreeView;

namespace vx {

class TListHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TListHeader(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Puts one on the tree in place of its own header, with that header's settings.
    static void Install(QTreeView *tree);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    // What every kept size depends on besides its caption.
    struct TContext {
        QFont Font;
        const QStyle *Style = nullptr;
        bool SortIndicator = false;
        bool Enabled = true;
        bool operator==(const TContext &) const = default;
    };
    mutable TContext context_;
    mutable QHash<QString, QSize> sizes_;
};

} // namespace vx
