// The program's parameters: the first scan's switches and what each parameter opens.

#include "app/base/CommandLine.h"
#include "settings/Sessions.h"
#include "tests/support/HookGuards.h"
#include "tests/support/PreferencesFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vx;
using namespace vx::test;
using namespace Qt::StringLiterals;

class CommandLineTest : public PreferencesFixture {
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        prefs_ = std::make_unique<TPPreferences>(setup_);
        sessions_ = std::make_unique<TSSessions>(*prefs_, prefs_->UserPath);
        shop_ = Add(u"Shop"_s, u"db"_s, u"root"_s);
        handler_.Sessions = sessions_.get();
        handler_.OpenSessionWindow = [this](TSSession *session, const QString &param) {
            opened_ << (session ? session->Name : u"<chooser>"_s) + u' ' + param;
            return true;
        };
    }
    void TearDown() override
    {
        sessions_.reset();
        prefs_.reset();
    }

    TSSession *Add(const QString &name, const QString &host, const QString &user)
    {
        TSSession draft(sessions_.get(), nullptr, QString());
        draft.Name = name;
        draft.Connection->Host = host;
        draft.Connection->User = user;
        return sessions_->AddSession(draft);
    }

    std::unique_ptr<TPPreferences> prefs_;
    std::unique_ptr<TSSessions> sessions_;
    TSSession *shop_ = nullptr;
    TParamHandler handler_;
    QStringList opened_;
};

TEST_F(CommandLineTest, ScansAndOpensEachParameter)
{
    ASSERT_NE(shop_, nullptr);
    const QString file = WriteFile(Temp(u"script.sql"_s), "SELECT 1;");
    int boxes = 0;
    MsgBoxHookGuard box([&](const QString &, const QString &, int) { return ++boxes, IDNO; });

    const struct {
        QStringList parameters;
        bool execute;
        bool changeDirectory;
        QStringList opened;
    } cases[] = {
        {{}, false, false, {u"<chooser> "_s}},
        {{u"/EXECUTE"_s}, true, false, {}},
        {{u"/execute"_s, u"mysql://root@db/shop/"_s}, true, true, {u"Shop mysql://root@db/shop/"_s}},
        {{u"MYSQL://db/"_s}, false, false, {u"Shop MYSQL://db/"_s}},
        {{u"/x"_s, u"/EXECUTEX"_s}, false, false, {}},
        {{file}, false, false, {u"<chooser> "_s + file}},
        {{u"script.sql"_s, u"mysql://db"_s}, false, true, {u"<chooser> script.sql"_s, u"Shop mysql://db"_s}},
        {{u"http://db/"_s, u"mysql://ROOT@db"_s}, false, true, {u"<chooser> http://db/"_s, u"Shop mysql://ROOT@db"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.parameters.join(u' ').toStdString());
        opened_.clear();
        const TCommandLineScan scan = ScanParameters(c.parameters);
        EXPECT_EQ(scan.Execute, c.execute);
        EXPECT_EQ(scan.ChangeDirectory, c.changeDirectory);
        handler_.HandleParameters(c.parameters);
        EXPECT_EQ(opened_, c.opened);
    }
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(sessions_->Count(), 1);

    // Two stored sessions for the host: the chooser decides.
    ASSERT_NE(Add(u"Admin"_s, u"db"_s, u"admin"_s), nullptr);
    opened_.clear();
    EXPECT_TRUE(handler_.HandleParam(u"mysql://db/"_s));
    EXPECT_FALSE(handler_.HandleParam(u"/EXECUTE"_s));
    EXPECT_EQ(opened_, QStringList{u"<chooser> mysql://db/"_s});
}

TEST_F(CommandLineTest, UnknownAddressIsStoredWithoutItsPasswordOnlyWhenTheUserAgrees)
{
    const QString address = u"mysql://guest:secret@elsewhere.example:3310/shop/"_s;
    QString shown;
    int style = 0;
    int answer = IDNO;
    MsgBoxHookGuard box([&](const QString &text, const QString &, int s) {
        shown = text;
        style = s;
        return answer;
    });

    EXPECT_FALSE(handler_.HandleParam(address));
    EXPECT_TRUE(shown.contains(u"elsewhere.example"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"3310"_s));
    EXPECT_TRUE(shown.contains(u"guest"_s));
    EXPECT_FALSE(shown.contains(u"secret"_s));
    EXPECT_EQ(style & 0x0F, MB_YESNO);
    EXPECT_EQ(style & 0xF0, MB_ICONQUESTION);
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_EQ(sessions_->Count(), 1);

    answer = IDYES;
    EXPECT_TRUE(handler_.HandleParam(address));
    ASSERT_EQ(sessions_->Count(), 2);
    TSSession *stored = sessions_->SessionByName(u"elsewhere.example (guest)"_s);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Connection->Port, 3310);
    EXPECT_TRUE(stored->Connection->Password.isEmpty());
    EXPECT_EQ(opened_, QStringList{u"elsewhere.example (guest) "_s + address});

    // Known now: no second box, no second session.
    shown.clear();
    opened_.clear();
    EXPECT_TRUE(handler_.HandleParam(u"mysql://guest@elsewhere.example/"_s));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(sessions_->Count(), 2);
}

} // namespace
