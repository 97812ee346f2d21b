/*
 * Builds the recurring pieces of the editors' pages and hands the created widgets back through
 * reference or pointer parameters. Structure and text are kept apart: tabs, group boxes, labels
 * and radio buttons are created without captions, and NameCommonPages fills in the shared ones
 * from the language texts. Nothing is stored here; the widgets belong to their Qt parents.
 */
#include "editors/EditorParts.h"

#include "settings/Preferences.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

QString LabelText(TPPreferences &preferences, int number) { return preferences.LoadStr(number) + u':'; }

QString LocaleTimeText(const QDateTime &time)
{
    return time.isValid() ? QLocale::system().toString(time, QLocale::ShortFormat) : u"???"_s;
}

QWidget *AddPage(QTabWidget *pages, const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    // The tab starts without a caption. addTab also makes the page control the parent of the page,
    // which was created without one.
    pages->addTab(page, QString());
    return page;
}

QFormLayout *AddGroupForm(QWidget *page, QGroupBox *&group)
{
    group = new QGroupBox(page);
    return new QFormLayout(group);
}

void NameCommonPages(TPPreferences &preferences, QTabWidget *pages, QWidget *basics, QWidget *informations,
                     QWidget *source, QGroupBox *description)
{
    // Tabs are found by their page widget, so the order in which the pages were added doesn't
    // matter.
    pages->setTabText(pages->indexOf(basics), preferences.LoadStr(108));
    pages->setTabText(pages->indexOf(informations), preferences.LoadStr(121));
    pages->setTabText(pages->indexOf(source), preferences.LoadStr(198));
    description->setTitle(preferences.LoadStr(85));
}

void AddFormRow(QFormLayout *form, QLabel *&label, QWidget *field, const QString &name)
{
    field->setObjectName(name);
    // The label is created on the field's parent, so the field should already have been given its
    // own.
    label = new QLabel(field->parentWidget());
    label->setBuddy(field);
    form->addRow(label, field);
}

void AddRadioRow(QFormLayout *form, QLabel *&label, QRadioButton *&first, const QString &firstName,
                 QRadioButton *&second, const QString &secondName)
{
    // Radio buttons exclude each other among siblings of one parent. A row widget of its own keeps
    // this pair independent of other pairs in the same form.
    auto *row = new QWidget(form->parentWidget());
    auto *line = new QHBoxLayout(row);
    // Without the inner margins the buttons line up with the fields of the other rows.
    line->setContentsMargins(0, 0, 0, 0);
    first = new QRadioButton(row);
    first->setObjectName(firstName);
    second = new QRadioButton(row);
    second->setObjectName(secondName);
    line->addWidget(first);
    line->addWidget(second);
    line->addStretch();
    label = new QLabel(form->parentWidget());
    label->setBuddy(first);
    form->addRow(label, row);
}

void AddValueGroup(QVBoxLayout *page, QGroupBox *&group,
                   std::initializer_list<std::tuple<QLabel **, QLabel **, QString>> rows)
{
    group = new QGroupBox(page->parentWidget());
    auto *form = new QFormLayout(group);
    // Each row carries the addresses of the caller's label pointers, which are filled in here;
    // both must be non-null.
    for (const auto &[caption, value, name] : rows) {
        *caption = new QLabel(group);
        *value = new QLabel(group);
        (*value)->setObjectName(name);
        (*value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*value)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(*caption, *value);
    }
    page->addWidget(group);
}

QRadioButton *AddRadio(QWidget *parent, const QString &name)
{
    auto *radio = new QRadioButton(parent);
    radio->setObjectName(name);
    return radio;
}

QGroupBox *AddHostChoice(QWidget *parent, QRadioButton *&all, QRadioButton *&selected, QWidget *host)
{
    auto *group = new QGroupBox(parent);
    auto *grid = new QGridLayout(group);
    all = AddRadio(group, u"FHostAll"_s);
    selected = AddRadio(group, u"FHostSelected"_s);
    // The group takes over the host field from whatever parent it had. The two radio buttons share
    // the group as parent too, which makes them exclusive.
    host->setParent(group);
    host->setObjectName(u"FHost"_s);
    grid->addWidget(all, 0, 0, 1, 2);
    grid->addWidget(selected, 1, 0);
    grid->addWidget(host, 1, 1);
    return group;
}

QBoxLayout *LayOutRights(QWidget *dialog, QGroupBox *what, QGroupBox *from, QGroupBox *rights)
{
    auto *left = new QVBoxLayout;
    left->addWidget(what);
    left->addWidget(from);
    left->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(rights);
    // This layout installs itself on the dialog, which must not have a layout yet. The nested
    // layouts get their owner when they are added.
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(top);
    return layout;
}

QLineEdit *NewPasswordEdit(QWidget *parent, int limit)
{
    auto *edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    // The limit counts UTF-16 units as QString does, not encoded bytes.
    edit->setMaxLength(limit);
    return edit;
}

} // namespace vx
