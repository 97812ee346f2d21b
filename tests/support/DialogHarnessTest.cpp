// The dialog harness on a small editor dialog of the kind the windows will have: it shows a
// working copy, and its OK stores the copy on the server.

#include "tests/support/DialogHarness.h"

#include "settings/forms/Forms_Ext.h"
#include "tests/access/ConnectionFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

// The working copy of the dialog, and one row of the table items in the same order of columns.
struct Item {
    QString Name;
    int Amount = 0;
    bool Fresh = false;
    QString Kind;
};

// Only Store writes to Copy and to the table, so rejecting the dialog leaves both as they were.
// The object names set in the constructor are what SetField and PressButton look up.
class TDItem : public TDialogForm_Ext {
public:
    TDItem(TMySQLConnection &connection, QString table) : connection_(connection), table_(std::move(table))
    {
        auto *layout = new QVBoxLayout(this);
        FName->setObjectName(u"FName"_s);
        FAmount->setObjectName(u"FAmount"_s);
        // A spin box clamps what it is given: 1200 would be kept as 1000.
        FAmount->setRange(0, 1000);
        FFresh->setObjectName(u"FFresh"_s);
        FKind->setObjectName(u"FKind"_s);
        // SetField finds a combo item by its text, so the items must be there before a test
        // chooses one.
        FKind->addItems({u"fruit"_s, u"grain"_s});
        FBOk->setObjectName(u"FBOk"_s);
        FBCancel->setObjectName(u"FBCancel"_s);
        for (QWidget *w : std::initializer_list<QWidget *>{FName, FAmount, FFresh, FKind, FBOk, FBCancel})
            layout->addWidget(w);
        // OK goes to Store and not straight to accept, which is why the harness has to click the
        // button.
        connect(FBOk, &QPushButton::clicked, this, &TDItem::Store);
        connect(FBCancel, &QPushButton::clicked, this, &QDialog::reject);
    }

    Item *Copy = nullptr;

    // Copy must be set before this call. Each call loads the widgets from it again, so a second
    // opening shows what the first one stored. exec runs the event loop in which the harness timer
    // fires.
    bool Execute()
    {
        FName->setText(Copy->Name);
        FAmount->setValue(Copy->Amount);
        FFresh->setChecked(Copy->Fresh);
        FKind->setCurrentText(Copy->Kind);
        return exec() == QDialog::Accepted;
    }

private:
    void Store()
    {
        Copy->Name = FName->text();
        Copy->Amount = FAmount->value();
        Copy->Fresh = FFresh->isChecked();
        Copy->Kind = FKind->currentText();
        // All the values go into one arg call, so a name that itself holds %2 is not taken for a
        // placeholder. The text places carry no quotes: the escape functions have to supply them.
        connection_.ExecuteSQL(u"INSERT INTO %1 VALUES (%2, %3, %4, %5)"_s.arg(
            connection_.EscapeIdentifier(table_), connection_.EscapeString(Copy->Name), QString::number(Copy->Amount),
            Copy->Fresh ? u"1"_s : u"0"_s, connection_.EscapeString(Copy->Kind)));
        // Accepting comes last, so Execute answers true only after the insert call has returned.
        accept();
    }

    // Held by reference: the connection must outlive the dialog.
    TMySQLConnection &connection_;
    QString table_;
    // The dialog is the parent of these widgets and deletes them. Their initialisers run before
    // the constructor body, which can therefore use them.
    QLineEdit *FName = new QLineEdit(this);
    QSpinBox *FAmount = new QSpinBox(this);
    QCheckBox *FFresh = new QCheckBox(this);
    QComboBox *FKind = new QComboBox(this);
    QPushButton *FBOk = new QPushButton(u"OK"_s, this);
    QPushButton *FBCancel = new QPushButton(u"Cancel"_s, this);
};

// Gives each test an items table, and side as a second way to the server besides the connection
// the dialog uses.
class DialogHarnessTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        // The base goes first, because the table is created in its database.
        DatabaseFixture::SetUp();
        side.Query(u"CREATE TABLE `%1`.items (name VARCHAR(20), amount INT, fresh BOOL, kind VARCHAR(10))"_s.arg(db.Name()));
    }
    SideConnection side;
};

// Checks both ends of an accepted dialog: the copy the caller holds and the row on the server.
TEST_F(DialogHarnessTest, OkStoresTheFilledCopyOnTheServer)
{
    Item item{u"apple"_s, 1, false, u"fruit"_s};
    TDItem dialog(*connection, u"items"_s);
    dialog.Copy = &item;
    QString shownName;
    const bool ok = RunDialog<TDItem>([&] { return dialog.Execute(); }, [&](TDItem *open) {
        // Read before the fill changes it, this shows that Execute loaded the copy into the form.
        shownName = open->findChild<QLineEdit *>(u"FName"_s)->text();
        // The apostrophes would end the SQL text early if Store did not escape them.
        SetField(open, u"FName"_s, u"O'Brien's oats"_s);
        SetField(open, u"FAmount"_s, 7);
        SetField(open, u"FFresh"_s, true);
        SetField(open, u"FKind"_s, u"grain"_s);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(shownName, u"apple"_s);
    EXPECT_EQ(item.Name, u"O'Brien's oats"_s);
    EXPECT_EQ(item.Amount, 7);
    EXPECT_TRUE(item.Fresh);
    EXPECT_EQ(item.Kind, u"grain"_s);
    const auto rows = side.Query(u"SELECT name, amount, fresh, kind FROM `%1`.items"_s.arg(db.Name()));
    // Fatal, because rows[0] is read next.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (QStringList{u"O'Brien's oats"_s, u"7"_s, u"1"_s, u"grain"_s}));
}

// The name is changed in the form first, so the test would notice a Cancel that still stored it.
TEST_F(DialogHarnessTest, CancelLeavesTheCopyAndTheServerAlone)
{
    Item item{u"apple"_s, 1, false, u"fruit"_s};
    TDItem dialog(*connection, u"items"_s);
    dialog.Copy = &item;
    const bool ok = RunDialog<TDItem>(
        [&] { return dialog.Execute(); }, [&](TDItem *open) { SetField(open, u"FName"_s, u"pear"_s); }, Press::Cancel);
    EXPECT_FALSE(ok);
    EXPECT_EQ(item.Name, u"apple"_s);
    EXPECT_EQ(side.Value(u"SELECT COUNT(*) FROM `%1`.items"_s.arg(db.Name())), u"0"_s);
}

// A failing turn must not hide the turns after it. The failures are real, so the turns run in
// a second run of this program, whose report this test reads: set in its environment.
constexpr char ScriptedRun[] = "VX_DIALOG_HARNESS_SCRIPTED_RUN";

// ADD_FAILURE is not fatal: the function runs on and the turn's OK stands.
void FailingTurn(TDItem *open)
{
    SetField(open, u"FName"_s, u"first"_s);
    ADD_FAILURE() << "the first turn fails here";
}
// Must stay directly below the function: it counts two lines up to the ADD_FAILURE, and an added
// line between them would make it point elsewhere.
constexpr int FailingTurnLine = __LINE__ - 2;

// FAIL returns from the function it stands in, which must be void. A turn answers a Press, so the
// failure needs a function of its own.
void FatalTurn(TDItem *open)
{
    SetField(open, u"FName"_s, u"second"_s);
    FAIL() << "the second turn fails fatally here";
}
constexpr int FatalTurnLine = __LINE__ - 2;

// Runs in two roles. The outer run starts this program again for this one test with the variable
// set; the inner run plays the turns and fails on purpose; the outer one then reads the failures
// from the JSON report.
TEST_F(DialogHarnessTest, TurnsAfterAFailureRunAsScripted)
{
    if (qEnvironmentVariableIsSet(ScriptedRun)) {
        Item item{u"apple"_s, 1, false, u"fruit"_s};
        TDItem dialog(*connection, u"items"_s);
        dialog.Copy = &item;
        // Three openings for three turns. The copy is shared: after the first turn it holds
        // "first", which the cancelled second turn leaves in place for the third.
        const int opened = PlayDialogs<TDItem>([&] {
                                                   for (int i = 0; i < 3; ++i)
                                                       dialog.Execute();
                                               },
                                               {[](TDItem *open) {
                                                    FailingTurn(open);
                                                    return Press::Ok;
                                                },
                                                [](TDItem *open) {
                                                    // FAIL leaves only FatalTurn, so this lambda still
                                                    // answers Ok. PlayDialogs sees the fatal count go up
                                                    // and presses Cancel instead.
                                                    FatalTurn(open);
                                                    return Press::Ok;
                                                },
                                                [](TDItem *open) {
                                                    SetField(open, u"FName"_s, u"third"_s);
                                                    return Press::Ok;
                                                }});
        // A failure of these checks would also go into the report, and the outer run would then
        // count more than two.
        EXPECT_EQ(opened, 3);
        // The failed turn's OK stored its row; the fatally failed one was cancelled.
        EXPECT_EQ(side.Query(u"SELECT name FROM `%1`.items ORDER BY name"_s.arg(db.Name())),
                  (std::vector<QStringList>{{u"first"_s}, {u"third"_s}}));
        // Without this return the inner run would start yet another run of itself.
        return;
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString report = folder.filePath(u"report.json"_s);
    const auto output = ProgramOutput(
        QCoreApplication::applicationFilePath(),
        {u"--gtest_filter=DialogHarnessTest.TurnsAfterAFailureRunAsScripted"_s, u"--gtest_output=json:"_s + report},
        120000, {}, {QString::fromLatin1(ScriptedRun) + u"=1"_s});
    // GoogleTest ends with a failing exit status after the two deliberate failures, and
    // ProgramOutput is expected to answer false for it.
    EXPECT_FALSE(output) << "the scripted run fails";
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no report of the scripted run";
    QStringList failures;
    // The report nests suites, their tests and the failures of each. A missing key reads as an
    // empty array, so an unexpected report ends in the count check below.
    for (const QJsonValue suite : QJsonDocument::fromJson(file.readAll())["testsuites"].toArray())
        for (const QJsonValue test : suite["testsuite"].toArray())
            for (const QJsonValue failure : test["failures"].toArray())
                failures << failure["failure"].toString();
    // Fatal, because both entries are indexed below. They stand in the order in which the turns
    // failed.
    ASSERT_EQ(failures.size(), 2) << failures.join(u"\n---\n"_s).toStdString();
    EXPECT_TRUE(failures[0].contains(u"DialogHarnessTest.cpp:%1"_s.arg(FailingTurnLine))) << failures[0].toStdString();
    EXPECT_TRUE(failures[0].contains(u"the first turn fails here"_s)) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].contains(u"DialogHarnessTest.cpp:%1"_s.arg(FatalTurnLine))) << failures[1].toStdString();
    EXPECT_TRUE(failures[1].contains(u"the second turn fails fatally here"_s)) << failures[1].toStdString();
}

} // namespace
