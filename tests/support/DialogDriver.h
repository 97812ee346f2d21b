#pragma once

// Drives modal dialogs from inside their own event loop, for the widget tests.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

namespace vx::test {

inline const QString WhenShownName = QStringLiteral("vxWhenShown");

// Runs check on the modal dialog of type T as soon as it is open. One whose dialog never
// opens goes when its test ends (DropPendingWhenShown, called by the widget tests' main).
template <class T> void WhenShown(std::function<void(T *)> check)
{
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setObjectName(WhenShownName);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            check(dialog);
        }
    });
    timer->start();
}

inline void DropPendingWhenShown()
{
    qDeleteAll(QCoreApplication::instance()->findChildren<QTimer *>(WhenShownName, Qt::FindDirectChildrenOnly));
}

// Chooses path in an open file dialog and accepts it. selectFile leaves the name field alone
// while it has the focus (so as not to overwrite typing), and when the focus arrives depends
// on timing: the name is typed into the field, as a user would, until the dialog holds it.
inline void ChooseAndAccept(QFileDialog *box, const QString &path)
{
    auto *timer = new QTimer(box);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, box, [timer, box, path] {
        box->selectFile(path);
        if (box->selectedFiles() != QStringList{path})
            if (auto *name = box->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(path);
        if (box->selectedFiles() == QStringList{path}) {
            timer->stop();
            static_cast<QDialog *>(box)->accept();
        }
    });
    timer->start();
}

// Replaces the text of the editable combo box named box inside parent by typing.
inline void TypeIntoBox(QWidget *parent, const char *box, const QString &text)
{
    QLineEdit *edit = parent->findChild<QComboBox *>(QString::fromLatin1(box))->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Checks or unchecks the check box named box inside parent with Space, as a user does.
inline void CheckBySpace(QWidget *parent, const char *box, bool checked)
{
    auto *check = parent->findChild<QCheckBox *>(QString::fromLatin1(box));
    if (check->isChecked() == checked)
        return;
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
}

} // namespace vx::test
