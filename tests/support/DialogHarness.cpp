/*
 * Finds the parts of a dialog by object name and fills or presses them, so the harness templates
 * work without knowing the dialog's layout. The templates take FatalFailureCount before and after
 * a fill; a higher second count makes them hand Cancel to PressButton. SetField reports its own
 * problems as non-fatal failures, so a wrong field name alone does not turn OK into Cancel.
 */
#include "tests/support/DialogHarness.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace vx::test {

int FatalFailureCount()
{
    // GoogleTest answers null here when no test is running.
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return 0;
    const ::testing::TestResult &result = *test->result();
    int count = 0;
    for (int i = 0; i < result.total_part_count(); ++i)
        count += result.GetTestPartResult(i).fatally_failed() ? 1 : 0;
    return count;
}

void PressButton(QDialog *dialog, Press press)
{
    const QString name = press == Press::Ok ? QStringLiteral("FBOk") : QStringLiteral("FBCancel");
    if (auto *button = dialog->findChild<QAbstractButton *>(name))
        button->click();
    else if (press == Press::Ok)
        dialog->accept();
    else
        dialog->reject();
}

void SetField(QWidget *form, const QString &name, const QVariant &value)
{
    QWidget *field = form->findChild<QWidget *>(name);
    // A missing field is null and fails every cast, so it ends in the last branch.
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->setText(value.toString());
    else if (auto *spin = qobject_cast<QSpinBox *>(field))
        spin->setValue(value.toInt());
    else if (auto *button = qobject_cast<QAbstractButton *>(field); button && button->isCheckable())
        button->setChecked(value.toBool());
    else if (auto *combo = qobject_cast<QComboBox *>(field)) {
        const int index = combo->findText(value.toString());
        if (index < 0)
            ADD_FAILURE() << "field " << name.toStdString() << " offers no " << value.toString().toStdString();
        combo->setCurrentIndex(index);
    } else
        ADD_FAILURE() << "no input field " << name.toStdString();
}

} // namespace vx::test
