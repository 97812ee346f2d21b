/*
 * Replaces a tree's header with one that remembers how large each caption measured. Install copies
 * the old header's settings and swaps the new one in; from then on each size request goes through
 * sectionSizeFromContents, which answers from a table keyed by caption text. That table holds only
 * for one font, style, sort-indicator and enabled state, and is emptied when any of these differs.
 */
#include "settings/forms/ListHeader.h"

#include <QTreeView>

namespace vx {

namespace {

// Enough for any list's captions in every language shown in one session.
constexpr qsizetype MaxSizes = 512;

} // namespace

TListHeader::TListHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent) {}

void TListHeader::Install(QTreeView *tree)
{
    QHeaderView *old = tree->header();
    // A second call on the same tree keeps the header and its measured sizes.
    if (qobject_cast<TListHeader *>(old))
        return;
    auto *header = new TListHeader(old->orientation(), tree);
    // The settings must be read before setHeader below, which deletes the old header.
    header->setSectionsMovable(old->sectionsMovable());
    header->setSectionsClickable(old->sectionsClickable());
    header->setHighlightSections(old->highlightSections());
    header->setStretchLastSection(old->stretchLastSection());
    header->setCascadingSectionResizes(old->cascadingSectionResizes());
    header->setDefaultAlignment(old->defaultAlignment());
    header->setSortIndicatorShown(old->isSortIndicatorShown());
    header->setMinimumSectionSize(old->minimumSectionSize());
    header->setMaximumSectionSize(old->maximumSectionSize());
    header->setDefaultSectionSize(old->defaultSectionSize());
    header->setResizeContentsPrecision(old->resizeContentsPrecision());
    header->setTextElideMode(old->textElideMode());
    header->setHidden(old->isHidden());
    tree->setHeader(header); // the tree deletes its own
}

QSize TListHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QAbstractItemModel *source = model();
    if (!source)
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    // Such a size depends on the section and not on its caption alone, so it must not be shared
    // through the caption's entry.
    for (const int role : {Qt::SizeHintRole, Qt::FontRole, Qt::DecorationRole})
        if (source->headerData(logicalIndex, orientation(), role).isValid())
            return QHeaderView::sectionSizeFromContents(logicalIndex);

    const TContext context{font(), style(), isSortIndicatorShown(), isEnabled()};
    // The first call always differs, as context_ starts with a null style.
    if (!(context == context_)) {
        sizes_.clear();
        context_ = context;
    }
    const QString caption = source->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    if (const auto found = sizes_.constFind(caption); found != sizes_.constEnd())
        return *found;
    // With 512 captions kept, a new one empties the table and is stored alone.
    if (sizes_.size() >= MaxSizes)
        sizes_.clear();
    return *sizes_.insert(caption, QHeaderView::sectionSizeFromContents(logicalIndex));
}

} // namespace vx
