#include "settings/URI.h"

#include "access/Errors.h"
#include "tests/support/TestSupport.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

struct Parts {
    QString user, password, host;
    int port;
    QString view, database, table, path, param;
};

void ExpectParts(const TUURI &uri, const Parts &p, const QString &context)
{
    SCOPED_TRACE(context.toStdString());
    EXPECT_EQ(uri.Scheme, u"mysql"_s);
    EXPECT_EQ(uri.Username, p.user);
    EXPECT_EQ(uri.Password, p.password);
    EXPECT_EQ(uri.Host, p.host);
    EXPECT_EQ(uri.Port, p.port);
    EXPECT_EQ(uri.View, p.view);
    EXPECT_EQ(uri.Database, p.database);
    EXPECT_EQ(uri.Table, p.table);
    EXPECT_EQ(uri.Path, p.path);
    EXPECT_EQ(uri.Param, p.param);
}

TEST(TUURI, ParsesAddresses)
{
    const struct {
        QString address;
        Parts parts;
    } cases[] = {
        {u"mysql://admin:s3cret@db1:3307/objects/shop/items/?filter=id%3E5"_s,
         {u"admin"_s, u"s3cret"_s, u"db1"_s, 3307, u"objects"_s, u"shop"_s, u"items"_s, u"/objects/shop/items/"_s, u"?filter=id%3E5"_s}},
        {u"mysql://db1/shop"_s, {{}, {}, u"db1"_s, 3306, {}, u"shop"_s, {}, u"/shop"_s, {}}},
        {u"mysql://db1/shop/items"_s, {{}, {}, u"db1"_s, 3306, {}, u"shop"_s, {}, u"/shop/items"_s, {}}},
        {u"mysql://db1/shop/items/"_s, {{}, {}, u"db1"_s, 3306, {}, u"shop"_s, u"items"_s, u"/shop/items/"_s, {}}},
        {u"mysql://db1/shop/items/more/x"_s, {{}, {}, u"db1"_s, 3306, {}, u"shop"_s, u"items"_s, u"/shop/items/more/x"_s, {}}},
        {u"mysql://db1/objects"_s, {{}, {}, u"db1"_s, 3306, u"objects"_s, {}, {}, u"/objects"_s, {}}},
        {u"mysql://db1/objectsx/"_s, {{}, {}, u"db1"_s, 3306, {}, u"objectsx"_s, {}, u"/objectsx/"_s, {}}},
        {u"mysql://db1/Objects/"_s, {{}, {}, u"db1"_s, 3306, {}, u"Objects"_s, {}, u"/Objects/"_s, {}}},
        {u"mysql://db1/browser/shop/items/?offset=20&filter=a%26b%3Dc"_s,
         {{}, {}, u"db1"_s, 3306, u"browser"_s, u"shop"_s, u"items"_s, u"/browser/shop/items/"_s, u"?offset=20&filter=a%26b%3Dc"_s}},
        {u"mysql://db1/editor/shop/"_s, {{}, {}, u"db1"_s, 3306, u"editor"_s, u"shop"_s, {}, u"/editor/shop/"_s, {}}},
        {u"mysql://db1/tools/"_s, {{}, {}, u"db1"_s, 3306, u"tools"_s, {}, {}, u"/tools/"_s, {}}},
        {u"mysql://db1"_s, {{}, {}, u"db1"_s, 3306, {}, {}, {}, u"/"_s, {}}},
        {u"mysql://db1:3306"_s, {{}, {}, u"db1"_s, 3306, {}, {}, {}, u"/"_s, {}}},
        {u"mysql://db1:/"_s, {{}, {}, u"db1"_s, 3306, {}, {}, {}, u"/"_s, {}}},
        {u"mysql://db1?filter=x"_s, {{}, {}, u"db1"_s, 3306, {}, {}, {}, u"/"_s, u"?filter=x"_s}},
        {u"mysql:///shop/"_s, {{}, {}, {}, 3306, {}, u"shop"_s, {}, u"/shop/"_s, {}}},
        {u"mysql://DB1.Example.com/"_s, {{}, {}, u"DB1.Example.com"_s, 3306, {}, {}, {}, u"/"_s, {}}},
        // User and password stay as written; the last "@" ends them.
        {u"mysql://root@h/"_s, {u"root"_s, {}, u"h"_s, 3306, {}, {}, {}, u"/"_s, {}}},
        {u"mysql://root:@h/"_s, {u"root"_s, {}, u"h"_s, 3306, {}, {}, {}, u"/"_s, {}}},
        {u"mysql://:pw@h/"_s, {{}, u"pw"_s, u"h"_s, 3306, {}, {}, {}, u"/"_s, {}}},
        {u"mysql://u:p@ss:w%41@h:1/"_s, {u"u"_s, u"p@ss:w%41"_s, u"h"_s, 1, {}, {}, {}, u"/"_s, {}}},
        {u"mysql://u@[::1]:3307/db/"_s, {u"u"_s, {}, u"[::1]"_s, 3307, {}, u"db"_s, {}, u"/db/"_s, {}}},
        {u"mysql://[fe80::1]/"_s, {{}, {}, u"[fe80::1]"_s, 3306, {}, {}, {}, u"/"_s, {}}},
        // Escaped segments.
        {u"mysql://h/a%2Fb/c%3Fd%23e/"_s, {{}, {}, u"h"_s, 3306, {}, u"a/b"_s, u"c?d#e"_s, u"/a%2Fb/c%3Fd%23e/"_s, {}}},
        {u"mysql://h/100%25/a%26b%3Dc/"_s, {{}, {}, u"h"_s, 3306, {}, u"100%"_s, u"a&b=c"_s, u"/100%25/a%26b%3Dc/"_s, {}}},
        {u"mysql://h/M%C3%BCller%20DB/%E6%97%A5/"_s,
         {{}, {}, u"h"_s, 3306, {}, u"Müller DB"_s, u"日"_s, u"/M%C3%BCller%20DB/%E6%97%A5/"_s, {}}},
        {u"mysql://h/objects/%6Fbjects/"_s, {{}, {}, u"h"_s, 3306, u"objects"_s, u"objects"_s, {}, u"/objects/%6Fbjects/"_s, {}}},
        // Older, lightly escaped addresses read as they are.
        {u"mysql://h/Müller/a b/"_s, {{}, {}, u"h"_s, 3306, {}, u"Müller"_s, u"a b"_s, u"/Müller/a b/"_s, {}}},
        {u"mysql://h/a+b/50%zz/"_s, {{}, {}, u"h"_s, 3306, {}, u"a+b"_s, u"50%zz"_s, u"/a+b/50%zz/"_s, {}}},
        {u"mysql://h/a%/b%4/"_s, {{}, {}, u"h"_s, 3306, {}, u"a%"_s, u"b%4"_s, u"/a%/b%4/"_s, {}}},
        {u"mysql://h/%%41/%c3%bc/"_s, {{}, {}, u"h"_s, 3306, {}, u"%A"_s, u"ü"_s, u"/%%41/%c3%bc/"_s, {}}},
        {u"mysql://h/%FF/"_s, {{}, {}, u"h"_s, 3306, {}, u"\uFFFD"_s, {}, u"/%FF/"_s, {}}},
        {u"mysql://h/db/#frag"_s, {{}, {}, u"h"_s, 3306, {}, u"db"_s, {}, u"/db/"_s, u"#frag"_s}},
    };
    for (const auto &c : cases)
        ExpectParts(TUURI(c.address), c.parts, c.address);
}

TEST(TUURI, TextThatIsNoAddressGivesTheClearedOne)
{
    for (const QString &text : {u"MYSQL://db1/"_s, u"Mysql://db1/"_s, u"mysql:/db1/"_s, u" mysql://db1/"_s,
                                u"http://db1/"_s, u""_s, u"/shop/items/"_s}) {
        const TUURI uri(text);
        ExpectParts(uri, {{}, {}, {}, 0, {}, {}, {}, u"/"_s, {}}, text);
        EXPECT_EQ(uri.GetAddress(), u"mysql:///"_s);
    }
}

TEST(TUURI, AddressesThatCannotBeSplit)
{
    const QString tooLong[] = {
        u"mysql://"_s + QString(256, u'h') + u"/"_s,
        u"mysql://"_s + QString(128, u'u') + u"@h/"_s,
        u"mysql://u:"_s + QString(128, u'p') + u"@h/"_s,
        u"mysql://u:"_s + QString(64, u'ü') + u"@h/"_s, // bytes count, not characters
        u"mysql://h/"_s + QString(2047, u'd'),
        u"mysql://h/?f="_s + QString(2045, u'v'),
    };
    const QString badPort[] = {
        u"mysql://h:abc/"_s, u"mysql://h:0/"_s, u"mysql://h:65536/"_s, u"mysql://h:+1/"_s, u"mysql://h: 1/"_s,
        u"mysql://h:1x/"_s, u"mysql://[::1/"_s, u"mysql://[::1]x/"_s, u"mysql://h:99999999999999999999/"_s,
    };
    for (const QString *list : {std::begin(tooLong), std::begin(badPort)}) {
        const QString *end = list == std::begin(tooLong) ? std::end(tooLong) : std::end(badPort);
        for (const QString *text = list; text != end; ++text) {
            try {
                TUURI uri(*text);
                ADD_FAILURE() << "parsed: " << text->left(40).toStdString();
            } catch (const EConvertError &e) {
                EXPECT_EQ(e.Message(), *text + u" could not be parsed"_s);
            }
        }
    }
    // The longest parts that fit.
    const TUURI longest(u"mysql://"_s + QString(127, u'u') + u':' + QString(127, u'p') + u'@' + QString(255, u'h') +
                        u":65535/"_s + QString(2046, u'd') + u"?"_s + QString(2046, u'v'));
    EXPECT_EQ(longest.Host.size(), 255);
    EXPECT_EQ(longest.Port, 65535);
    EXPECT_EQ(longest.Database.size(), 2046);
    EXPECT_EQ(longest.Param.size(), 2047);
}

// Built through the setters as a client window builds its address, composed, and parsed back.
TEST(TUURI, BuildsAddressesThatParseBack)
{
    const struct {
        QString host;
        int port;
        QString view, database, table;
        QList<std::pair<QString, QString>> params;
        QString address;
    } cases[] = {
        {u"h"_s, 0, u"browser"_s, {}, {}, {}, u"mysql://h/browser/"_s},
        {u"db1"_s, 3307, u"objects"_s, u"shop"_s, u"items"_s, {}, u"mysql://db1:3307/objects/shop/items/"_s},
        {u"h"_s, 0, {}, u"shop"_s, {}, {}, u"mysql://h/shop/"_s},
        {u"h"_s, 0, u"Editor"_s, u"shop"_s, {}, {}, u"mysql://h/editor/shop/"_s},
        {u"h"_s, 0, {}, u"a/b?c#d&e=f%g h"_s, u"x/y"_s, {},
         u"mysql://h/a%2Fb%3Fc%23d%26e%3Df%25g%20h/x%2Fy/"_s},
        {u"h"_s, 0, {}, u"Müller ü"_s, u"日本"_s, {}, u"mysql://h/M%C3%BCller%20%C3%BC/%E6%97%A5%E6%9C%AC/"_s},
        {u"h"_s, 0, {}, u"a-b.c_d~e"_s, u"browser"_s, {}, u"mysql://h/a-b.c_d~e/browser/"_s},
        {u"h"_s, 0, u"browser"_s, u"shop"_s, u"items"_s,
         {{u"filter"_s, u"id>5 AND name='a&b=c?#%'"_s}, {u"offset"_s, u"40"_s}},
         u"mysql://h/browser/shop/items/?filter=id%3E5%20AND%20name%3D%27a%26b%3Dc%3F%23%25%27&offset=40"_s},
        {u"h"_s, 0, u"editor"_s, {}, {}, {{u"file"_s, u"file:///tmp/a%20b.sql"_s}, {u"execute"_s, u"1"_s}},
         u"mysql://h/editor/?file=file%3A%2F%2F%2Ftmp%2Fa%2520b.sql&execute=1"_s},
        {u"h"_s, 0, {}, u"db"_s, {}, {{u"filter"_s, u"größe ≥ 5"_s}},
         u"mysql://h/db/?filter=gr%C3%B6%C3%9Fe%20%E2%89%A5%205"_s},
    };
    for (const auto &c : cases) {
        TUURI uri;
        uri.Host = c.host;
        uri.Port = quint16(c.port);
        uri.SetView(c.view);
        uri.SetDatabase(c.database);
        uri.SetTable(c.table);
        for (const auto &[name, value] : c.params)
            uri.SetParam(name, value);
        const QString address = uri.GetAddress();
        EXPECT_EQ(address, c.address);

        const TUURI back(address);
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(back.Host, c.host);
        EXPECT_EQ(back.Port, c.port ? c.port : 3306);
        EXPECT_EQ(back.View, c.view.toLower());
        EXPECT_EQ(back.Database, c.database);
        EXPECT_EQ(back.Table, c.table);
        EXPECT_EQ(back.Path, uri.Path);
        for (const auto &[name, value] : c.params)
            EXPECT_EQ(back.GetParam(name), value) << name.toStdString();
        // A parsed address always names its port.
        QString withPort = address;
        if (c.port == 0)
            withPort.replace(0, 8 + c.host.size(), u"mysql://"_s + c.host + u":3306"_s);
        EXPECT_EQ(back.GetAddress(), withPort);
    }
}

TEST(TUURI, ComposesUserAndPassword)
{
    const struct {
        QString user, password, address;
    } cases[] = {
        {u"root"_s, u"pw"_s, u"mysql://root:pw@h:3306/"_s},
        {u"root"_s, {}, u"mysql://root@h:3306/"_s},
        {{}, u"pw"_s, u"mysql://h:3306/"_s},
        {u"a@b"_s, u"p@s:s"_s, u"mysql://a@b:p@s:s@h:3306/"_s},
    };
    for (const auto &c : cases) {
        TUURI uri(u"mysql://h/"_s);
        uri.Username = c.user;
        uri.Password = c.password;
        EXPECT_EQ(uri.GetAddress(), c.address);
        const TUURI back(uri.GetAddress());
        EXPECT_EQ(back.Username, c.user);
        EXPECT_EQ(back.Password, c.user.isEmpty() ? QString() : c.password);
        EXPECT_EQ(back.Host, u"h"_s);
    }
}

// Parts that would make the composed text name another server are refused.
TEST(TUURI, RefusesPartsThatMoveTheHost)
{
    const struct {
        QString user, password, host;
    } cases[] = {
        {u"a/b"_s, {}, u"h"_s}, {u"a:b"_s, {}, u"h"_s}, {u"a?b"_s, {}, u"h"_s}, {u"u"_s, u"p/w"_s, u"h"_s},
        {u"u"_s, u"p#w"_s, u"h"_s}, {{}, {}, u"h/x"_s}, {{}, {}, u"evil@h"_s}, {{}, {}, u"::1"_s},
    };
    for (const auto &c : cases) {
        TUURI uri;
        uri.Username = c.user;
        uri.Password = c.password;
        uri.Host = c.host;
        EXPECT_THROW(uri.GetAddress(), EConvertError) << c.user.toStdString() << " " << c.host.toStdString();
    }
}

TEST(TUURI, ComposesUnsafeCharactersOfOlderPathsEscaped)
{
    TUURI uri(u"mysql://h/Müller/a b/?filter=x y\"<>"_s);
    EXPECT_EQ(uri.GetAddress(), u"mysql://h:3306/M%C3%BCller/a%20b/?filter=x%20y%22%3C%3E"_s);
    const TUURI back(uri.GetAddress());
    EXPECT_EQ(back.Database, u"Müller"_s);
    EXPECT_EQ(back.Table, u"a b"_s);
    EXPECT_EQ(back.GetParam(u"filter"_s), u"x y\"<>"_s);

    TUURI odd;
    odd.Host = u"h"_s;
    odd.SetPath(u"db/"_s);
    EXPECT_EQ(odd.GetAddress(), u"mysql://h/db/"_s); // never glued onto the host
}

TEST(TUURI, ReadsParameters)
{
    const struct {
        QString param, name;
        std::optional<QString> value;
    } cases[] = {
        {u"?offset="_s, u"offset"_s, u""_s},
        {u"?filter=a"_s, u"offset"_s, std::nullopt},
        {u"?OFFSET=20"_s, u"offset"_s, u"20"_s},
        {u"?OFFSET="_s, u"offset"_s, std::nullopt},
        {u"?offset=&OFFSET="_s, u"OFFSET"_s, u""_s},
        {u"?a=1&filter=x%3Dy%26z"_s, u"Filter"_s, u"x=y&z"_s},
        {u"?filter=a=b"_s, u"filter"_s, u"a=b"_s},
        {u"?filter=1&filter=2"_s, u"filter"_s, u"1"_s},
        {u"?filter"_s, u"filter"_s, std::nullopt},
        {u"?"_s, u"filter"_s, std::nullopt},
        {u""_s, u"filter"_s, std::nullopt},
        {u"?filter=%E2%82%AC%20+"_s, u"filter"_s, u"€ +"_s},
        {u"?xfilter=1"_s, u"filter"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        TUURI uri;
        uri.Param = c.param;
        EXPECT_EQ(uri.GetParam(c.name), c.value) << c.param.toStdString() << " " << c.name.toStdString();
    }
}

TEST(TUURI, WritesParameters)
{
    const struct {
        QString param, name, value, result;
    } cases[] = {
        {u""_s, u"filter"_s, u"a b"_s, u"?filter=a%20b"_s},
        {u"?filter=x"_s, u"filter"_s, u""_s, u""_s},
        {u"?a=1&filter=x&b=2"_s, u"FILTER"_s, u"y"_s, u"?a=1&FILTER=y&b=2"_s},
        {u"?a=1&filter=x&b=2"_s, u"filter"_s, u""_s, u"?a=1&b=2"_s},
        {u"?a=1"_s, u"offset"_s, u"40"_s, u"?a=1&offset=40"_s},
        {u"?a=1"_s, u"offset"_s, u""_s, u"?a=1"_s},
        {u"?"_s, u"file"_s, u"file:///x"_s, u"?file=file%3A%2F%2F%2Fx"_s},
    };
    for (const auto &c : cases) {
        TUURI uri(u"mysql://h/db/"_s);
        uri.Param = c.param;
        uri.SetParam(c.name, c.value);
        EXPECT_EQ(uri.Param, c.result) << c.param.toStdString() << " " << c.name.toStdString();
        EXPECT_EQ(uri.GetAddress(), u"mysql://h:3306/db/"_s + c.result);
    }
    TUURI uri;
    uri.SetParam(u"offset"_s, 20);
    uri.SetParam(u"offset"_s, qint64(1) << 40);
    EXPECT_EQ(uri.Param, u"?offset=1099511627776"_s);
}

TEST(TUURI, SettersKeepThePathInStep)
{
    TUURI uri;
    uri.SetView(u"objects"_s);
    uri.SetDatabase(u"db"_s);
    uri.SetTable(u"t"_s);
    EXPECT_EQ(uri.Path, u"/objects/db/t/"_s);
    uri.SetView(u"BROWSER"_s);
    EXPECT_EQ(uri.View, u"browser"_s);
    EXPECT_EQ(uri.Path, u"/browser/db/t/"_s);
    uri.SetDatabase(u"other db"_s);
    EXPECT_EQ(uri.Path, u"/browser/other%20db/t/"_s);
    uri.SetView(QString());
    EXPECT_EQ(uri.Path, u"/other%20db/t/"_s);
    uri.SetTable(QString());
    EXPECT_EQ(uri.Path, u"/other%20db/"_s);
    uri.SetTable(u"t"_s);
    uri.SetDatabase(QString());
    EXPECT_EQ(uri.Table, QString());
    EXPECT_EQ(uri.Path, u"/"_s);

    TUURI only;
    only.SetDatabase(u"db"_s);
    EXPECT_EQ(only.Path, u"/db/"_s);

    // A database segment without its closing "/" still takes a table that reads back.
    TUURI parsed(u"mysql://h/shop"_s);
    parsed.SetTable(u"items"_s);
    EXPECT_EQ(TUURI(parsed.GetAddress()).Table, u"items"_s);

    // Setters on a parsed address change only their own segment.
    TUURI full(u"mysql://u:p@h:3307/editor/a%2Fb/t/?filter=x"_s);
    full.SetTable(u"t2"_s);
    EXPECT_EQ(full.GetAddress(), u"mysql://u:p@h:3307/editor/a%2Fb/t2/?filter=x"_s);
}

TEST(TUURI, ClearLeavesViewDatabaseAndTable)
{
    TUURI uri(u"mysql://u:p@h:3307/objects/db/t/?a=1"_s);
    uri.Clear();
    ExpectParts(uri, {{}, {}, {}, 0, u"objects"_s, u"db"_s, u"t"_s, u"/"_s, {}}, u"cleared"_s);
}

TEST(FileURLs, ConvertBothWays)
{
    const struct {
        QString path, url;
    } cases[] = {
        {u"/tmp/a.sql"_s, u"file:///tmp/a.sql"_s},
        {u"/tmp/a b#c%d?.sql"_s, u"file:///tmp/a%20b%23c%25d%3F.sql"_s},
        {u"/home/Müller/日.sql"_s, u"file:///home/M%C3%BCller/%E6%97%A5.sql"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FilenameToURL(c.path), c.url);
        EXPECT_EQ(URLToFilename(c.url), c.path);
    }
    EXPECT_EQ(URLToFilename(u"file://localhost/tmp/x.sql"_s), u"/tmp/x.sql"_s);
    EXPECT_EQ(URLToFilename(u"FILE:///tmp/x.sql"_s), u"/tmp/x.sql"_s);

    for (const QString &path : {u""_s, u"relative/a.sql"_s, u"file:///tmp/a.sql"_s}) {
        try {
            FilenameToURL(path);
            ADD_FAILURE() << path.toStdString();
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), path + u" could not be parsed"_s);
        }
    }
    for (const QString &url : {u""_s, u"/tmp/a.sql"_s, u"http://h/a.sql"_s, u"file://otherhost/a.sql"_s,
                               u"mysql://h/db/"_s, u"file:"_s})
        EXPECT_THROW(URLToFilename(url), EConvertError) << url.toStdString();
}

} // namespace
