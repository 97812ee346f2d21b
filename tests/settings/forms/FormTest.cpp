/*
 * Checks how forms learn of preference, font and activation changes. BroadcastChangePreferences
 * reaches the open forms, and RecordingForm logs each call in one shared list, so the order can be
 * compared by name. The font tests change the application font, deliver the posted events and then
 * read the sizes that the form and its status bar ended up with. Because log and font outlive a
 * test, the fixture clears the one before it and restores the other after it.
 */
#include "settings/forms/Forms_Ext.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStatusBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

std::vector<QString> calls;

// Being a template, it adds the same recording to the main, dialog and plain form classes.
// onChange runs after the call has been logged and may destroy other forms.
template <class Base> class RecordingForm : public Base {
public:
    explicit RecordingForm(const QString &name) { this->setObjectName(name); }
    int changes = 0;
    std::function<void()> onChange;

protected:
    void CMChangePreferences() override
    {
        ++changes;
        calls.push_back(this->objectName());
        if (onChange)
            onChange();
    }
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
    void TearDown() override { QApplication::setFont(savedFont_); }

    QFont savedFont_ = QApplication::font();
};

TEST_F(FormTest, PreferencesChangeReachesEveryFormNamedOneFirst)
{
    RecordingForm<TMainForm_Ext> main(u"main"_s);
    RecordingForm<TDialogForm_Ext> dialog(u"dialog"_s);
    RecordingForm<TForm_Ext> client(u"client"_s);
    QWidget plain; // no form: never asked

    // The forms are otherwise called in the order they were created. Naming the client moves it to
    // the front without a second call later on.
    BroadcastChangePreferences(&client);
    EXPECT_EQ(calls, (std::vector<QString>{u"client"_s, u"main"_s, u"dialog"_s}));

    calls.clear();
    BroadcastChangePreferences();
    EXPECT_EQ(calls, (std::vector<QString>{u"main"_s, u"dialog"_s, u"client"_s}));
    EXPECT_EQ(main.changes, 2);
    EXPECT_EQ(dialog.changes, 2);
    EXPECT_EQ(client.changes, 2);
}

TEST_F(FormTest, FormsClosedBeforeOrDuringTheBroadcastAreSkipped)
{
    auto first = std::make_unique<RecordingForm<TForm_Ext>>(u"first"_s);
    auto second = std::make_unique<RecordingForm<TForm_Ext>>(u"second"_s);
    auto third = std::make_unique<RecordingForm<TForm_Ext>>(u"third"_s);
    auto gone = std::make_unique<RecordingForm<TForm_Ext>>(u"gone"_s);
    gone.reset();
    // A handler that closes a form still waiting for its turn.
    first->onChange = [&] { third.reset(); };

    BroadcastChangePreferences();
    EXPECT_EQ(calls, (std::vector<QString>{u"first"_s, u"second"_s}));
    EXPECT_EQ(AllForms().size(), 2);
}

TEST_F(FormTest, NewFormTakesTheSystemFontWithoutBoldAndStatusBarsGrow)
{
    QFont large = QApplication::font();
    large.setPointSize(large.pointSize() + 11);
    large.setBold(true);
    large.setItalic(true);
    QApplication::setFont(large);

    TMainForm_Ext form;
    // Created without a parent, because setStatusBar hands the bar over to the form.
    auto *bar = new QStatusBar;
    form.setStatusBar(bar);
    // Delivers the events queued for the form before the font and the height of the bar are read.
    QCoreApplication::sendPostedEvents(&form);

    EXPECT_EQ(form.font().pointSize(), large.pointSize());
    EXPECT_TRUE(form.font().italic());
    EXPECT_FALSE(form.font().bold());
    // The bar's height follows its own font: the height of a text line plus 8 pixels.
    EXPECT_EQ(bar->height(), QFontMetrics(bar->font()).height() + 8);
    EXPECT_EQ(bar->font().pointSize(), QApplication::font("QStatusBar").pointSize());

    // A later change of the system font reaches the open form as well.
    QFont small = large;
    small.setPointSize(large.pointSize() - 6);
    small.setItalic(false);
    QApplication::setFont(small);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(form.font().pointSize(), small.pointSize());
    EXPECT_FALSE(form.font().italic());
    EXPECT_EQ(bar->height(), QFontMetrics(bar->font()).height() + 8);
}

TEST_F(FormTest, StatusBarFontReachesNestedBarsOnly)
{
    QWidget root;
    auto *layout = new QVBoxLayout(&root);
    auto *inner = new QWidget;
    layout->addWidget(inner);
    auto *innerLayout = new QVBoxLayout(inner);
    auto *bar = new QStatusBar;
    // The bar sits two levels below the root, so a search of direct children alone would miss it.
    innerLayout->addWidget(bar);
    const QFont rootFont = root.font();

    QFont description = QApplication::font();
    description.setPointSize(description.pointSize() + 7);
    description.setBold(true);
    SetStatusBarFont(&root, description);

    EXPECT_EQ(bar->font().pointSize(), description.pointSize());
    EXPECT_FALSE(bar->font().bold());
    EXPECT_EQ(bar->height(), QFontMetrics(bar->font()).height() + 8);
    // Only the bar may change; the widget passed in keeps its font.
    EXPECT_EQ(root.font(), rootFont);
}

TEST_F(FormTest, ActivationCallsTheFormsHooks)
{
    struct Form : TForm_Ext {
        int activated = 0, deactivated = 0;
        void Activate() override { ++activated; }
        void Deactivate() override { ++deactivated; }
    } form;
    QEvent activate(QEvent::WindowActivate), deactivate(QEvent::WindowDeactivate);
    // sendEvent delivers the event before it returns, so the hooks are tested without showing a
    // window.
    QCoreApplication::sendEvent(&form, &activate);
    QCoreApplication::sendEvent(&form, &deactivate);
    EXPECT_EQ(form.activated, 1);
    EXPECT_EQ(form.deactivated, 1);
}

} // namespace
