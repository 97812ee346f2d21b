#include "settings/XMLNodeByPath.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

QDomDocument Parse(const QString &text)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(text));
    return document;
}

TEST(XMLNodeByPathTest, FindsTheFirstChildOfEachName)
{
    const QDomDocument document = Parse(u"<session><desktop><browser n='1'/><browser n='2'><table n='3'/></browser>"
                                        "</desktop><!--x--><desktop/></session>"_s);
    const QDomElement root = document.documentElement();
    struct Case {
        QString path;
        QString found; // the tag name and "n", or empty for none
    };
    const Case cases[] = {
        {u""_s, u"session"_s},
        {u"desktop"_s, u"desktop"_s},
        {u"desktop\\browser"_s, u"browser1"_s},
        {u"desktop\\browser\\table"_s, QString()}, // only the first "browser" is followed
        {u"desktop\\"_s, u"desktop"_s},
        {u"Desktop"_s, QString()}, // names match with case
        {u"nothing\\browser"_s, QString()},
        {u"\\desktop"_s, QString()},
        {u"desktop\\\\browser"_s, QString()},
    };
    for (const Case &c : cases) {
        const QDomElement found = XMLNodeByPath(root, c.path, false).toElement();
        const QString label = found.isNull() ? QString() : found.tagName() + found.attribute(u"n"_s);
        EXPECT_EQ(label, c.found) << c.path.toStdString();
    }
    EXPECT_TRUE(XMLNodeByPath(QDomNode(), u"a"_s, true).isNull());
    EXPECT_EQ(XMLNodeByPath(document, u"session\\desktop"_s, false), root.firstChild());
}

TEST(XMLNodeByPathTest, CreatesMissingElementsAtTheEnd)
{
    QDomDocument document = Parse(u"<session><desktop/></session>"_s);
    QDomElement root = document.documentElement();

    EXPECT_TRUE(XMLNodeByPath(root, u"bookmarks\\bookmark"_s, false).isNull());
    EXPECT_EQ(document.toString(-1), u"<session><desktop/></session>"_s); // looking creates nothing

    const QDomNode inner = XMLNodeByPath(root, u"bookmarks\\bookmark"_s, true);
    ASSERT_FALSE(inner.isNull());
    EXPECT_EQ(inner.nodeName(), u"bookmark"_s);
    EXPECT_EQ(document.toString(-1), u"<session><desktop/><bookmarks><bookmark/></bookmarks></session>"_s);
    EXPECT_EQ(XMLNodeByPath(root, u"bookmarks\\bookmark"_s, true), inner); // found, not made twice

    // From the document node, which has no owner document of its own.
    const QDomNode made = XMLNodeByPath(document, u"session\\history"_s, true);
    EXPECT_EQ(made.nodeName(), u"history"_s);
    EXPECT_EQ(made.parentNode(), root);

    // An empty part never becomes an element without a name.
    EXPECT_TRUE(XMLNodeByPath(root, u"a\\\\b"_s, true).isNull());
    EXPECT_FALSE(document.toString(-1).contains(u"<>"_s));
}

} // namespace
