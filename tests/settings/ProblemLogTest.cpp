/*
 * Makes the language, registry, preferences and sessions parts each meet bad input and checks that
 * their problems arrive in the one shared TProblemLog as well as in their own lists. The log
 * belongs to the process, so the test remembers its length at the start and looks at later
 * entries. A callback counts the reports as they come in.
 */
#include "settings/Language.h"
#include "settings/ProblemLog.h"
#include "settings/Sessions.h"
#include "tests/support/PreferencesFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::PreferencesFixture;

class ProblemLogTest : public PreferencesFixture {};

// What each part reported since the log held `from` problems, by source.
QStringList SourcesSince(qsizetype from)
{
    QStringList sources;
    for (const TProblemLog::TProblem &p : TProblemLog::Shared().Problems().mid(from))
        sources << p.Source;
    return sources;
}

TEST_F(ProblemLogTest, EveryPartReportsIntoTheSharedLog)
{
    TProblemLog &log = TProblemLog::Shared();
    // Earlier tests in the same process may have left problems in the log.
    const qsizetype before = log.Problems().size();
    int changes = 0;
    log.SetOnChange([&changes] { ++changes; });
    // A failed assertion must not leave the callback pointing at this frame.
    const std::unique_ptr<TProblemLog, void (*)(TProblemLog *)> unhook(&log, [](TProblemLog *l) { l->SetOnChange({}); });

    Seed(TPPreferences::KeyName.toString(), [](Registry &r) {
        r.WriteInteger(u"Top"_s, 5); // not a first run
        r.WriteString(u"GridNullBGColor"_s, u"greenish"_s);
    });
    TPPreferences preferences(setup_);

    const TPLanguage language(WriteFile(Temp(u"odd.ini"_s), "[Font]\nCodePage=4242\n[Strings]\n1=one\n"));
    ASSERT_EQ(language.Problems().size(), 1);

    const Registry registry(WriteFile(Temp(u"damaged.json"_s), "{ not json"));
    ASSERT_EQ(registry.Problems().size(), 1);

    ASSERT_EQ(preferences.Problems().filter(u"GridNullBGColor"_s).size(), 1);

    TSSessions sessions(preferences, Temp(u"data/"_s));
    WriteFile(sessions.GetXMLFilename(), "<sessions><session>");
    // The damaged file has to be in place before this call, which reads it and reports the
    // unclosed tags.
    sessions.GetXMLNode();
    ASSERT_EQ(sessions.Problems().size(), 1);

    const QStringList sources = SourcesSince(before);
    for (const QString &source : {u"Language"_s, u"Registry"_s, u"Preferences"_s, u"Sessions"_s})
        EXPECT_TRUE(sources.contains(source)) << source.toStdString() << " in " << sources.join(u',').toStdString();
    // The callback must run exactly once for a logged problem.
    EXPECT_EQ(changes, sources.size());

    // Each part's own list is exactly what it put into the log.
    const QList<TProblemLog::TProblem> logged = log.Problems().mid(before);
    const auto textsOf = [&logged](const QString &source) {
        QStringList texts;
        for (const TProblemLog::TProblem &p : logged)
            if (p.Source == source)
                texts << p.Text;
        return texts;
    };
    EXPECT_EQ(textsOf(u"Language"_s), language.Problems());
    EXPECT_EQ(textsOf(u"Sessions"_s), sessions.Problems());
    // Tested with contains, because other Registry objects may log under the same source.
    EXPECT_TRUE(textsOf(u"Registry"_s).contains(registry.Problems().front()));
    EXPECT_TRUE(textsOf(u"Preferences"_s).contains(preferences.Problems().filter(u"GridNullBGColor"_s).front()));
}

} // namespace
} // namespace vx
