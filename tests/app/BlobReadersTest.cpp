// The blob pane's own readers: rich text into a document, XML into a tree with nothing read
// from outside the value, and the hex view's edits.

#include "app/grid/HexView.h"
#include "app/grid/RTFReader.h"
#include "app/grid/XMLTreeReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Every name and value the tree shows, one text.
QString TreeText(QTreeWidget &tree)
{
    QStringList texts;
    // The iterator walks depth first, each parent before its children and siblings in order, so
    // the joined text pins the structure as well as the content: `<r a="1"><c>` gives
    // "r=|@a=1|c=". Column 0 holds the name and column 1 the value.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        texts << (*it)->text(0) + u'=' + (*it)->text(1);
    return texts.join(u'|');
}

TEST(RTFReaderTest, ReadsTextAndCharacterFormats)
{
    struct Case {
        const char *rtf;
        QString text;     // the document's plain text
        int boldAt = -1;  // a character that must be bold
        int plainAt = -1; // one that must not be
    };
    const Case cases[] = {
        {R"({\rtf1\ansi Hello \b bold\b0  plain\par next})", u"Hello bold plain\nnext"_s, 6, 12},
        {R"({\rtf1\ansi\ansicpg1252 caf\'e9})", u"café"_s},
        {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8})", u"При"_s},
        {R"({\rtf1 \u8364?5 \uc2\u8364xy!})", u"€5 €!"_s},
        {R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Courier;}}{\*\generator Writer;}{\info{\title T}}Body})", u"Body"_s},
        {R"({\rtf1 {\b inner} outer}}} tail)", u"inner outer tail"_s, 0, 7},
        {R"({\rtf1 open {\b never closed)", u"open never closed"_s, 6, 0},
        {R"({\rtf1 a\tab b\line c \{x\}\\})", u"a\tb\nc {x}\\"_s},
    };
    for (const Case &c : cases) {
        QTextDocument document;
        TRTFReader::Read(QString::fromUtf8(c.rtf), document);
        EXPECT_EQ(document.toPlainText(), c.text) << c.rtf;
        const auto boldAt = [&document](int at) {
            QTextCursor cursor(&document);
            // A cursor reports the format of the character before it, so the one at index `at` is
            // read from position at + 1.
            cursor.setPosition(at + 1);
            return cursor.charFormat().fontWeight() == QFont::Bold;
        };
        // 0 is a real position, the first character, so only the default -1 skips the check.
        if (c.boldAt >= 0) {
            EXPECT_TRUE(boldAt(c.boldAt)) << c.rtf;
        }
        if (c.plainAt >= 0) {
            EXPECT_FALSE(boldAt(c.plainAt)) << c.rtf;
        }
    }
}

TEST(RTFReaderTest, SizeColourAndTheRTFTest)
{
    QTextDocument document;
    // RTF gives font sizes in half points, so `\fs40` must come out as 20 points. The colour table
    // starts with an empty entry, the default colour, which makes red number 1 and lets `\cf0` end
    // it.
    TRTFReader::Read(uR"({\rtf1{\colortbl;\red255\green0\blue0;}\fs40\cf1 Red\cf0\fs20  black})"_s, document);
    EXPECT_EQ(document.toPlainText(), u"Red black"_s);
    QTextCursor cursor(&document);
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(cursor.charFormat().fontPointSize(), 20.0);
    // Position 6 reads the character at index 5, the "l" of "black", behind the switch back to
    // colour 0.
    cursor.setPosition(6);
    EXPECT_NE(cursor.charFormat().foreground().color(), QColor(255, 0, 0));

    EXPECT_TRUE(TRTFReader::IsRTF(uR"({\rtf1 x})"_s));
    // Repeated opening braces before `\rtf` are accepted, but a leading blank or a cut-off control
    // word is not.
    EXPECT_TRUE(TRTFReader::IsRTF(uR"({{{\rtf1 x})"_s));
    EXPECT_FALSE(TRTFReader::IsRTF(uR"( {\rtf1 x})"_s));
    EXPECT_FALSE(TRTFReader::IsRTF(u"{\\rt"_s));
}

TEST(XMLTreeReaderTest, ElementsAttributesTextsAndErrors)
{
    QTreeWidget tree;
    EXPECT_EQ(TXMLTreeReader::Read("<?xml version=\"1.0\"?><r a=\"1\"><c>text</c><!--note--></r>", tree), QString());
    // An attribute is a row of its own, marked "@" and placed ahead of the child elements; the XML
    // declaration gives no row.
    EXPECT_EQ(TreeText(tree), u"r=|@a=1|c=|#text=text|#comment=note"_s);

    // An empty result means success, otherwise it is the message. `</r>` meets the still open
    // `<c>` on the third line, so the message must name that line.
    const QString error = TXMLTreeReader::Read("<?xml version=\"1.0\"?>\n<r>\n  <c></r>", tree);
    EXPECT_TRUE(error.contains(u"line 3"_s)) << error.toStdString();
    EXPECT_TRUE(error.contains(u"column"_s)) << error.toStdString();

    EXPECT_TRUE(TXMLTreeReader::IsXML(u"  \n<?xml version=\"1.0\"?><r/>"_s));
    EXPECT_FALSE(TXMLTreeReader::IsXML(u"<r/>"_s));
}

TEST(XMLTreeReaderTest, NeitherExpandsNorReadsEntities)
{
    // Nine levels of ten: a billion "lol"s when expanded.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    // Each level refers ten times to the one below: lol1 stands for 10 "lol"s, lol2 for 100, lol9
    // for 10^9.
    for (int level = 2; level <= 9; ++level) {
        laughs += "<!ENTITY lol" + QByteArray::number(level) + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += "&lol" + QByteArray::number(level - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<lolz>&lol9;</lolz>";
    QTreeWidget tree;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(TXMLTreeReader::Read(laughs, tree).isEmpty());
    // Rows read before the error may remain, but they must stay short.
    EXPECT_LT(TreeText(tree).size(), 1000);
    EXPECT_LT(timer.elapsed(), 5000);

    QTemporaryDir folder;
    QFile secret(folder.filePath(u"secret.txt"_s));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("TOP-SECRET-CONTENT");
    // Closing writes out the buffered text; otherwise the entity could point to an empty file and
    // the checks below would prove nothing.
    secret.close();
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file://"
        + QFile::encodeName(secret.fileName()) + "\">]><r>&e;</r>";
    const QString error = TXMLTreeReader::Read(external, tree);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(TreeText(tree).contains(u"TOP-SECRET"_s));
    EXPECT_FALSE(error.contains(u"TOP-SECRET"_s));
}

TEST(HexViewTest, TypedDigitsInsertAndDeleteKeepTheOtherBytes)
{
    THexView view;
    view.resize(600, 200);
    view.show();
    view.SetData(QByteArray::fromHex("00112233"));
    EXPECT_FALSE(view.Modified());
    // The caret counts bytes, and two digits fill one: "ab" replaces 11 and leaves the caret on
    // 22. That is where 7f goes in once Ins has switched to inserting, and Backspace then takes
    // out that same byte.
    view.SetCaret(1);
    QTest::keyClicks(&view, u"ab"_s);
    EXPECT_EQ(view.Data().toHex(), "00ab2233");
    EXPECT_TRUE(view.Modified());
    EXPECT_TRUE(view.ByteChanged(1));
    EXPECT_FALSE(view.ByteChanged(0));
    QTest::keyClick(&view, Qt::Key_Insert);
    QTest::keyClicks(&view, u"7f"_s);
    EXPECT_EQ(view.Data().toHex(), "00ab7f2233");
    EXPECT_TRUE(view.ByteChanged(1));
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_EQ(view.Data().toHex(), "00ab2233");
    // Ctrl+End puts the caret behind the last byte. The "x" is ignored and the single digit 9
    // already adds a whole byte, so four bytes become five.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&view, u"x9"_s); // not a hex digit, then one that is
    EXPECT_EQ(view.Data().size(), 5) << "typing behind the last byte appends";

    // A BIT value keeps its length: no insert, no delete, nothing appended.
    view.SetData(QByteArray::fromHex("0abc"));
    view.SetInsertAllowed(false);
    QTest::keyClick(&view, Qt::Key_Insert);
    EXPECT_FALSE(view.InsertMode());
    QTest::keyClick(&view, Qt::Key_Delete);
    // Position 2 is behind the last of the two bytes, where typing would otherwise append.
    view.SetCaret(2);
    QTest::keyClicks(&view, u"ff"_s);
    EXPECT_EQ(view.Data().toHex(), "0abc");

    view.SetReadOnly(true);
    // Back on an existing byte, where overwriting needs no insert, so read-only alone must stop
    // the digits.
    view.SetCaret(0);
    QTest::keyClicks(&view, u"ff"_s);
    EXPECT_EQ(view.Data().toHex(), "0abc");
}

} // namespace
} // namespace vx
