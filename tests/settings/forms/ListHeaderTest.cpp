/*
 * Compares the header that TListDelegate::Install gives a tree with the plain header of a second
 * tree on the same model. The first part checks that settings made before the installation carry
 * over and that a second installation keeps the header in place. The second part changes fonts,
 * captions and states one after another and expects equal size hints after each step, so a
 * remembered size that outlives its cause shows up.
 */
#include "settings/forms/ListDelegate.h"
#include "settings/forms/ListHeader.h"

#include <QFont>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace vx;

TEST(ListHeaderTest, ATreeKeepsItsHeaderSettingsAndEverySectionMeasuresAsThePlainHeader)
{
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({u"Name"_qs, u"A much longer caption"_qs, QString()});
    QTreeView plain, ours;
    // Set before the installation and to values unlike the defaults, so a header that was replaced
    // without copying them would fail below.
    for (QTreeView *tree : {&plain, &ours}) {
        tree->setModel(&model);
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionsMovable(false);
        tree->header()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tree->header()->setMinimumSectionSize(7);
    }
    TListDelegate::Install(&ours);
    QHeaderView *header = ours.header();
    ASSERT_NE(qobject_cast<TListHeader *>(header), nullptr);
    EXPECT_FALSE(header->stretchLastSection());
    EXPECT_FALSE(header->sectionsMovable());
    EXPECT_EQ(header->defaultAlignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(header->minimumSectionSize(), 7);
    EXPECT_EQ(header->model(), &model);
    TListDelegate::Install(&ours);
    EXPECT_EQ(ours.header(), header) << "installed twice";

    QFont big = plain.header()->font();
    // The two fonts grow in steps: 6 points above the header's font, then 4 more and italic for a
    // single section. A size kept from the step before would be too small.
    big.setPointSize(big.pointSize() + 6);
    QFont own = big;
    own.setItalic(true);
    own.setPointSize(big.pointSize() + 4);
    // Each step changes something a caption's size depends on, on both headers or once in the
    // shared model; a size kept across it would show.
    struct TStep {
        const char *name;
        std::function<void(QHeaderView &)> header;
        std::function<void()> model;
    };
    const std::vector<TStep> steps = {
        {"first measure", {}, {}},
        {"measured again", {}, {}},
        {"a larger font", [&big](QHeaderView &h) { h.setFont(big); }, {}},
        {"a sort indicator", [](QHeaderView &h) { h.setSortIndicatorShown(true); }, {}},
        {"another caption", {}, [&model] { model.setHeaderData(1, Qt::Horizontal, u"Other"_qs); }},
        {"a section's own font", {}, [&model, &own] { model.setHeaderData(0, Qt::Horizontal, own, Qt::FontRole); }},
        {"disabled", [](QHeaderView &h) { h.setEnabled(false); }, {}},
    };
    for (const TStep &step : steps) {
        // An empty function means the step leaves this side alone. The steps build on each other:
        // the larger font still applies when the caption changes.
        if (step.header) {
            step.header(*plain.header());
            step.header(*header);
        }
        if (step.model)
            step.model();
        // Section 2 has an empty caption, so that case is measured in every step too.
        for (int section = 0; section < model.columnCount(); ++section)
            EXPECT_EQ(header->sectionSizeHint(section), plain.header()->sectionSizeHint(section))
                << step.name << ", section " << section;
        EXPECT_EQ(header->sizeHint(), plain.header()->sizeHint()) << step.name;
    }
}

} // namespace
