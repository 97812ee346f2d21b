#include "editors/SourcePage.h"

#include "app/editor/SQLMemo.h"

#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

TSourcePage::TSourcePage(QWidget *parent) : QWidget(parent)
{
    FSource = new TSQLMemo(this);
    FSource->setObjectName(u"FSource"_s);
    FSource->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FSource);
}

void TSourcePage::Reset()
{
    // An empty read-only memo has nothing to forget (no undo steps), and clearing it is not free.
    if (FSource->length() > 0 || !FSource->isReadOnly())
        FSource->clear();
    filled_ = false;
}

void TSourcePage::Fill()
{
    if (filled_ || !Text)
        return;
    filled_ = true;
    FSource->setText(Text());
}

void TSourcePage::ApplyPreferences(const TPPreferences &preferences) { FSource->ApplyPreferences(preferences); }

void TSourcePage::showEvent(QShowEvent *event)
{
    Fill();
    QWidget::showEvent(event);
}

} // namespace vx
