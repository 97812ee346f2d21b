/*
 * Compares the status texts shown around a connect and an execute with their English wording,
 * passing a small loader as the translator and varying row count, seconds and number or time
 * format for the text after a run.
 */
#include "app/client/RequestStatus.h"

#include "settings/Language.h"

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

QString English(int number, const QString &p1)
{
    return LoadStr(nullptr, number, p1);
}

TEST(RequestStatus, ConnectAndExecuteTexts)
{
    EXPECT_EQ(BeforeConnectText(English), u"Waiting for connection..."_s);
    EXPECT_EQ(AfterConnectText(English), u"Ready"_s);
    EXPECT_EQ(BeforeExecuteText(English), u"Execute Query..."_s);
}

TEST(RequestStatus, AfterExecuteShowsRowsAndTheTimeInSecondsOrAsATime)
{
    TFormatSettings comma;
    comma.DecimalSeparator = u',';
    TFormatSettings dotted;
    dotted.LongTimeFormat = u"h.mm.ss"_s;
    const TFormatSettings plain;
    // The cases hold references to the three format settings, so those must be declared before the
    // array and outlive it.
    struct Case {
        qint64 rows;
        double seconds;
        const TFormatSettings &format;
        QString expected;
    };
    // -1 rows gives "Ready" in place of a count, while 0 is a real count. 59.5 s is still printed
    // as seconds, 120.0 s as 00:02:00, and any negative time drops the bracket.
    const Case cases[] = {
        {-1, 0.0, plain, u"Ready  (Execution Time: 0.00)"_s},
        {-1, 1.234, plain, u"Ready  (Execution Time: 1.23)"_s},
        {0, 59.5, plain, u"0 Records affected  (Execution Time: 59.50)"_s},
        {12, 1.234, comma, u"12 Records affected  (Execution Time: 1,23)"_s},
        {-1, 120.0, plain, u"Ready  (Execution Time: 00:02:00)"_s},
        {3, 3723.4, plain, u"3 Records affected  (Execution Time: 01:02:03)"_s},
        {-1, 3723.4, dotted, u"Ready  (Execution Time: 1.02.03)"_s},
        {-1, 3600.0, plain, u"Ready  (Execution Time: 01:00:00)"_s},
        {5, -1.0, plain, u"5 Records affected"_s},
        {-1, -0.001, plain, u"Ready"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AfterExecuteText(c.rows, c.seconds, c.format, English), c.expected)
            << c.rows << " rows, " << c.seconds << " s";
}

} // namespace
