#pragma once

// Pieces the view, routine and event editors build their pages from: labelled form rows, a
// pair of radio buttons, groups of shown values, and texts of labels and times.

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QString>

#include <initializer_list>
#include <map>
#include <tuple>

class QBoxLayout;
class QFormLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace vx {

class TPPreferences;

// The language text followed by ":".
QString LabelText(TPPreferences &preferences, int number);
// As the user's locale writes it; "???" when unknown.
QString LocaleTimeText(const QDateTime &time);

// A page added to the page control, named as the program names it.
QWidget *AddPage(QTabWidget *pages, const QString &name);
// A group box on the page with a form in it.
QFormLayout *AddGroupForm(QWidget *page, QGroupBox *&group);
// The captions of the General, Information and Source pages and of the description group.
void NameCommonPages(TPPreferences &preferences, QTabWidget *pages, QWidget *basics, QWidget *informations,
                     QWidget *source, QGroupBox *description);
// A labelled field of a form, named as the program names its controls.
void AddFormRow(QFormLayout *form, QLabel *&label, QWidget *field, const QString &name);
// Two radio buttons in one row of a form, with their label.
void AddRadioRow(QFormLayout *form, QLabel *&label, QRadioButton *&first, const QString &firstName,
                 QRadioButton *&second, const QString &secondName);
// A group of shown values at the end of page: per row a caption and a right-aligned value
// named as given.
void AddValueGroup(QVBoxLayout *page, QGroupBox *&group,
                   std::initializer_list<std::tuple<QLabel **, QLabel **, QString>> rows);

// A radio button named as the program names it.
QRadioButton *AddRadio(QWidget *parent, const QString &name);
// The group of the hosts a right or row applies to: all, or the one typed into host.
QGroupBox *AddHostChoice(QWidget *parent, QRadioButton *&all, QRadioButton *&selected, QWidget *host);
// The privilege dialogs' layout: what and from whom on the left, the privileges beside them;
// the layout for the buttons below.
QBoxLayout *LayOutRights(QWidget *dialog, QGroupBox *what, QGroupBox *from, QGroupBox *rights);
// The privileges' check boxes in a group, top to bottom in columns of rows, each named as its
// entry names it and kept in made by its privilege.
template <class Boxes>
QGroupBox *AddRightsGroup(QWidget *parent, const Boxes &boxes, int rows, std::map<int, QCheckBox *> &made)
{
    auto *group = new QGroupBox(parent);
    auto *grid = new QGridLayout(group);
    int i = 0;
    for (const auto &box : boxes) {
        auto *check = new QCheckBox(group);
        check->setObjectName(QString::fromUtf16(box.Name));
        grid->addWidget(check, i % rows, i / rows);
        made[int(box.Privilege)] = check;
        ++i;
    }
    return group;
}
// A password field: masked (which also keeps it off the clipboard), the text taken as typed.
QLineEdit *NewPasswordEdit(QWidget *parent, int limit);

} // namespace vx
