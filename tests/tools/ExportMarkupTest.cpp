// The HTML and XML writers against the test server: byte-exact documents with the variable
// parts pinned, the placeholders and options of the HTML cells, XML that parses whatever the
// values hold, and grids.

#include "tests/support/TestSupport.h"
#include "access/MySQLDataSet.h"
#include "model/Procedure.h"
#include "model/View.h"
#include "tests/model/TableFixture.h"
#include "tools/ExportHTML.h"
#include "tools/ExportXML.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;
using test::TableFixture;

// A grid over a buffered data set: every column visible, rows selected in the given order.
class TestGrid : public TTExportGrid {
public:
    TestGrid(TMySQLDataSet &dataSet, std::vector<qint64> selected) : dataSet_(dataSet), selected_(std::move(selected))
    {}
    TDataSet &DataSet() const override { return dataSet_; }
    std::vector<TField *> VisibleFields() const override
    {
        std::vector<TField *> fields;
        for (const auto &field : dataSet_.Fields())
            fields.push_back(field.get());
        return fields;
    }
    // The number of entries matters as well as their order: with two the export takes just these
    // rows, with one it takes the whole data set.
    std::vector<qint64> SelectedRecNos() const override { return selected_; }

private:
    TMySQLDataSet &dataSet_;
    std::vector<qint64> selected_;
};

// The document's HTML head with the pinned font (DejaVu Sans, 13 px), date and version.
QString HtmlHead(const QString &title, bool indexBackground = false)
{
    // The text must match the writer byte for byte, with CRLF line ends and leading tabs. The
    // title is the file name without its last suffix and is put in unescaped, so callers pass
    // titles free of markup characters. The headings are 6, 4 and 2 px larger than the 13 px body
    // text. indexBackground changes a single rule, that of DataOfPrimaryKey.
    return u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"\r\n"
           " \"http://www.w3.org/TR/html4/strict.dtd\">\r\n"
           "<html>\r\n"
           "<head>\r\n"
           "\t<title>"_s +
           title +
           u"</title>\r\n"
           "\t<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\">\r\n"
           "\t<meta name=\"date\" content=\"Tue, 04 Mar 2008 14:05:09 +0100\">\r\n"
           "\t<meta name=\"generator\" content=\"Vellomarix 9.8  (Build 7.6)\">\r\n"
           "\t<style type=\"text/css\"><!--\r\n"
           "\t\tbody {font-family:Arial,Helvetica,sans-serif; font-size:13px;}\r\n"
           "\t\th1 {font-size:19px; text-decoration:bold;}\r\n"
           "\t\th2 {font-size:17px; text-decoration:bold;}\r\n"
           "\t\th3 {font-size:15px; text-decoration:bold;}\r\n"
           "\t\tth {font-size:13px; border-style:solid; border-width:1px; text-decoration:bold; padding:1px;}\r\n"
           "\t\ttd {font-size:13px; border-style:solid; border-width:1px; padding:1px;}\r\n"
           "\t\t.TableObject {border-collapse:collapse; border-color:#000000; font-family:DejaVu Sans}\r\n"
           "\t\t.TableData {border-collapse:collapse; border-color:#000000; font-family:DejaVu Sans}\r\n"
           "\t\t.TableHeader {border-color:#000000; text-decoration:bold; background-color:#e0e0e0;}\r\n"
           "\t\t.ObjectHeader {border-color:#000000; text-decoration:bold;}\r\n"
           "\t\t.ObjectOfPrimaryKey {border-color:#aaaaaa; text-decoration:bold; background-color:#e0e0e0;}\r\n"
           "\t\t.ObjectOfUniqueKey {border-color:#aaaaaa; background-color:#e0e0e0;}\r\n"
           "\t\t.Object {border-color:#aaaaaa;}\r\n"
           "\t\t.DataHeader {border-color:#000000; text-decoration:bold; background-color:#e0e0e0;}\r\n"_s +
           (indexBackground
                ? u"\t\t.DataOfPrimaryKey {border-color:#aaaaaa; text-decoration:bold; background-color:#e0e0e0;}\r\n"_s
                : u"\t\t.DataOfPrimaryKey {border-color:#aaaaaa; text-decoration:bold;}\r\n"_s) +
           u"\t\t.DataOfUniqueKey {border-color:#aaaaaa; text-decoration:normal;}\r\n"
           "\t\t.Record {}\r\n"
           "\t\t.Record2 {background-color:#f0f0f0;}\r\n"
           "\t\t.Data {border-color:#aaaaaa;}\r\n"
           "\t\t.DataNullValue {color:#999999; border-color:#aaaaaa;}\r\n"
           "\t--></style>\r\n"
           "</head>\r\n"
           "<body>\r\n"_s;
}

// Gives the tests tools whose output can be predicted to the byte, and one way to run them. A test
// builds a tool, sets its options, adds tables or a grid, and passes it to Export, which returns
// the written file. Options and objects have to be in place before Export, as it runs the tool at
// once.
class ExportMarkupTest : public TableFixture {
protected:
    void SetUp() override
    {
        TableFixture::SetUp();
        ASSERT_TRUE(out.isValid());
        // The limit of 50 shows in the widths of the HTML tables: TEXT and BLOB columns written
        // with their contents come out at 50 letters, which is 350 px at 7 px each.
        connection->SetMaxDisplayWidth(50);
    }

    // Runs the tool to its end and gives the file's bytes; any error fails the test.
    QByteArray Export(TTExport &tool)
    {
        tool.OnError = [](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &success) {
            ADD_FAILURE() << "export error: " << error.ErrorMessage.toStdString();
            success = daAbort;
        };
        EXPECT_FALSE(tool.CreateError().has_value());
        tool.Execute();
        EXPECT_EQ(tool.Success, daRetry);
        // The file is opened without the Text flag, so CRLF pairs reach the comparison unchanged.
        QFile file(tool.FileName);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // The HTML writer with every variable part pinned: font, widths (7 px a letter), date,
    // version and texts.
    std::unique_ptr<TTExportHTML> Html(const QString &name = u"items.html"_s)
    {
        auto tool = std::make_unique<TTExportHTML>(*connection, 65001, out.filePath(name));
        tool->FontName = u"DejaVu Sans"_s;
        tool->FontHeight = -13;
        // Measuring with a real font would make the column widths depend on the machine. With 7 px
        // a letter they can be worked out by hand: an INT column of 11 letters gets 77.
        tool->TextWidth = [](const QString &text) { return int(text.size()) * 7; };
        tool->VersionText = u"9.8  (Build 7.6)"_s;
        // The fixed offset of 3600 seconds gives +0100 in the date line whatever the time zone of
        // the machine.
        tool->CurrentDateTime = [] { return QDateTime(QDate(2008, 3, 4), QTime(14, 5, 9), Qt::OffsetFromUTC, 3600); };
        tool->Texts = [](int number) { return LoadStr(nullptr, number); };
        return tool;
    }
    // The XML documents expected here carry no date, version or font, so nothing needs pinning.
    std::unique_ptr<TTExportXML> Xml(const QString &name = u"items.xml"_s)
    {
        return std::make_unique<TTExportXML>(*connection, 65001, out.filePath(name));
    }

    TCTable &Table(const QString &name)
    {
        TCTable *table = database->TableByName(name);
        EXPECT_NE(table, nullptr) << name.toStdString();
        return *table;
    }

    QTemporaryDir out;
};

// Escape is called without a tool object, so this test needs neither the server nor the fixture.
TEST(MarkupEscape, EachWriterEscapesAsItsFormatNeeds)
{
    // Each text carries its expected form in both formats. The apostrophe becomes a reference in
    // XML alone. The noncharacter 0xFFFE and the lone surrogate 0xD800 pass through HTML but turn
    // into one replacement character each in XML, while the emoji, a valid surrogate pair, is kept
    // by both.
    const struct {
        QString text, html, xml;
    } cases[] = {
        {u"a&b<c>d\"e'f"_s, u"a&amp;b&lt;c&gt;d&quot;e'f"_s, u"a&amp;b&lt;c&gt;d&quot;e&apos;f"_s},
        // HTML: CR dropped, LF a visible break; XML: both kept as references.
        {u"x\r\ny"_s, u"x<br>&#13;&#10;y"_s, u"x&#13;&#10;y"_s},
        {u"t\tu"_s, u"t&#9;u"_s, u"t&#9;u"_s},
        // Controls XML 1.0 does not allow become U+FFFD there; HTML takes references.
        {u"\x01\x1f"_s + QChar(0), u"&#1;&#31;&#0;"_s, QString(3, QChar::ReplacementCharacter)},
        {u"]]>"_s, u"]]&gt;"_s, u"]]&gt;"_s},
        {u"é😀"_s, u"é😀"_s, u"é😀"_s},
        {QString(QChar(0xFFFE)) + QChar(0xD800) + u'z', QString(QChar(0xFFFE)) + QChar(0xD800) + u'z',
         QString(2, QChar::ReplacementCharacter) + u'z'},
        {QString(), QString(), QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TTExportHTML::Escape(c.text), c.html) << c.text.toStdString();
        EXPECT_EQ(TTExportXML::Escape(c.text), c.xml) << c.text.toStdString();
    }
}

TEST_F(ExportMarkupTest, XmlGolden)
{
    Run(u"CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20));"
        "INSERT INTO items VALUES (1, 'a''b'), (2, NULL);"
        "CREATE PROCEDURE p() SELECT 1"_s);
    auto tool = Xml();
    tool->Data = true;
    // A routine writes nothing of its own.
    TCProcedure *procedure = database->ProcedureByName(u"p"_s);
    ASSERT_NE(procedure, nullptr);
    tool->AddDBObject(*procedure);
    tool->AddDBObject(Table(u"items"_s));
    // arg belongs to the literal alone and fills in the database name, which is known only at run
    // time. A NULL is written as the plain text NULL, with no attribute to mark it.
    const QByteArray expected = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                "<mysql>\r\n"
                                "\t<database name=\"%1\">\r\n"
                                "\t\t<table name=\"items\">\r\n"
                                "\t\t\t<row><field name=\"id\">1</field><field name=\"name\">a&apos;b</field></row>\r\n"
                                "\t\t\t<row><field name=\"id\">2</field><field name=\"name\">NULL</field></row>\r\n"
                                "\t\t</table>\r\n"
                                "\t</database>\r\n"
                                "</mysql>\r\n"_s.arg(db.Name())
                                    .toUtf8();
    EXPECT_EQ(Export(*tool), expected);
}

TEST_F(ExportMarkupTest, XmlParsesWhateverTheValuesHold)
{
    // The BLOB and VARBINARY values contain the bytes 5D 5D 3E, which spell the end mark of a
    // CDATA section, and t holds the same mark as text next to control characters. The BIT(12)
    // value is 0xAAA and takes two bytes, hence the four digits 0AAA. The geometry starts with
    // four zero bytes of SRID, then come the byte order, the type and the doubles 1 and 2.
    Run(u"CREATE TABLE odd (id INT PRIMARY KEY, t VARCHAR(40), b BLOB, bits BIT(12), g GEOMETRY, "
        "hidden INT INVISIBLE, last INT, vb VARBINARY(8));"
        "INSERT INTO odd (id, t, b, bits, g, hidden, last, vb) VALUES "
        "(1, CONCAT('a', CHAR(1), 'b', CHAR(31), ']]>', CHAR(9), CHAR(13), CHAR(10), '\"<&>''😀'), "
        "  0x00015D5D3EFF, b'101010101010', ST_GeomFromText('POINT(1 2)'), 7, 8, 0x0001FF5D5D3E),"
        "(2, ']]>', '', b'0', NULL, NULL, NULL, NULL)"_s);
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    // The bytes travel as a hex literal, so no quoting or character set conversion can change
    // them.
    side.Query(u"INSERT INTO `%1`.odd (id, b) VALUES (3, 0x%2)"_s.arg(db.Name(), QString::fromLatin1(all.toHex())));

    auto tool = Xml(u"odd.xml"_s);
    tool->Data = true;
    tool->AddDBObject(Table(u"odd"_s));
    const QString xml = QString::fromUtf8(Export(*tool));

    // Binary, BIT and geometry values as hex digits, so no byte can end the section early.
    EXPECT_TRUE(xml.contains(u"<row><field name=\"id\">1</field><field name=\"t\">a\uFFFDb\uFFFD]]&gt;&#9;&#13;&#10;"
                             "&quot;&lt;&amp;&gt;&apos;😀</field><field name=\"b\"><![CDATA[00015D5D3EFF]]></field>"
                             "<field name=\"bits\"><![CDATA[0AAA]]></field>"
                             "<field name=\"g\"><![CDATA[000000000101000000000000000000F03F0000000000000040]]></field>"
                             // SELECT * leaves the INVISIBLE column out: the next one keeps its own name.
                             "<field name=\"last\">8</field><field name=\"vb\"><![CDATA[0001FF5D5D3E]]></field></row>"_s))
        << xml.toStdString();
    // Row 2 sets the empty value against NULL: an empty BLOB gives a CDATA section without
    // content, while a NULL geometry gives the text NULL. A BIT of zero keeps its full two bytes,
    // 0000.
    EXPECT_TRUE(xml.contains(u"<field name=\"t\">]]&gt;</field><field name=\"b\"><![CDATA[]]></field>"
                             "<field name=\"bits\"><![CDATA[0000]]></field><field name=\"g\">NULL</field>"_s))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(u"<![CDATA["_s + QString::fromLatin1(all.toHex().toUpper()) + u"]]>"_s));

    // Its complaints go to the test's own error output.
    EXPECT_TRUE(test::ProgramOutput(u"xmllint"_s, {u"--noout"_s, tool->FileName}, 30000))
        << "xmllint (libxml2-utils) did not run or found the file malformed";
}

TEST_F(ExportMarkupTest, HtmlGoldenOfData)
{
    Run(u"CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(20));"
        "INSERT INTO items VALUES (1, 'a''b'), (2, NULL)"_s);
    auto tool = Html();
    // Structure is left alone, so the document has no parts for indices, fields and foreign keys,
    // and no heading above the data; the structure test below expects all of these.
    tool->Data = true;
    tool->AddDBObject(Table(u"items"_s));
    // Widths: INT is 11 letters wide, VARCHAR(20) 20, at 7 px a letter.
    const QString expected =
        HtmlHead(u"items"_s) +
        u"<h1 class=\"DatabaseTitle\">Database: %1</h1>\r\n"
        "<h2 class=\"TableTitle\">Table: items</h2>\r\n"
        "<table border=\"0\" cellspacing=\"0\" summary=\"items\" class=\"TableData\">\r\n"
        "\t<tr class=\"TableHeader\"><th class=\"DataHeader\" width=\"77\">id</th>"
        "<th class=\"DataHeader\" width=\"140\">name</th></tr>\r\n"
        "\t<tr class=\"Record2\"><th align=\"right\" class=\"DataOfPrimaryKey\">1</th><td class=\"Data\">a'b</td></tr>\r\n"
        "\t<tr class=\"Record\"><th align=\"right\" class=\"DataOfPrimaryKey\">2</th>"
        "<td class=\"DataNullValue\">&lt;NULL&gt;</td></tr>\r\n"
        "</table><br style=\"page-break-after: always\">\r\n"
        "</body>\r\n"
        "</html>\r\n"_s.arg(db.Name());
    // In the expected text the first record has the class Record2 and the second Record: the
    // shaded style goes to odd records, counted from one. The key column uses header cells, and
    // NULL is an escaped placeholder with a class of its own.
    EXPECT_EQ(QString::fromUtf8(Export(*tool)), expected);
}

TEST_F(ExportMarkupTest, HtmlGoldenWithStructure)
{
    // The columns of child differ in their keys: id is the primary key, code has a unique key,
    // parent an ordinary index and note none. The comments and the default carry markup characters
    // to check that structure texts are escaped like data. The table parent is there for the
    // foreign key and is not exported itself.
    Run(u"CREATE TABLE parent (id INT PRIMARY KEY);"
        "CREATE TABLE child (id INT AUTO_INCREMENT PRIMARY KEY COMMENT 'the <key>', "
        "  code CHAR(3) NOT NULL DEFAULT 'x&y', parent INT NULL, note VARCHAR(10), "
        "  UNIQUE KEY code (code), KEY parent (parent), "
        "  CONSTRAINT fk_parent FOREIGN KEY (parent) REFERENCES parent (id)) COMMENT 'kids & co';"
        "INSERT INTO parent VALUES (1);"
        "INSERT INTO child VALUES (1, 'abc', 1, 'line\nnext');"
        "CREATE VIEW names AS SELECT code FROM child"_s);
    // Just the last suffix is removed for the title, so kids.report.html gives kids.report.
    auto tool = Html(u"kids.report.html"_s);
    tool->Structure = true;
    tool->Data = true;
    // The view comes after the tables whatever the order it was added in.
    tool->AddDBObject(Table(u"names"_s));
    tool->AddDBObject(Table(u"child"_s));
    // The key of a column sets its class in the field list and in the data: for code these are
    // ObjectOfUniqueKey and DataOfUniqueKey. A NOT NULL column has a blank NULL cell, and a
    // nullable one without a default shows NULL as its default. The default of code keeps its SQL
    // quotes. Its width is 3 letters at 7 px, so 21. The value of note is stored with a bare LF
    // but comes out as a break plus references for CR and LF.
    const QString expected =
        HtmlHead(u"kids.report"_s) +
        u"<h1 class=\"DatabaseTitle\">Database: %1</h1>\r\n"
        "<h2 class=\"TableTitle\">Table: child</h2>\r\n"
        "<p>Comment: kids &amp; co</p>\r\n"
        "<h3>Indices:</h3>\r\n"
        "<table border=\"0\" cellspacing=\"0\" summary=\"child\" class=\"TableObject\">\r\n"
        "\t<tr class=\"TableHeader\"><th class=\"ObjectHeader\">Name</th><th class=\"ObjectHeader\">Type</th></tr>\r\n"
        "\t<tr class=\"TableHeader\"><th align=\"left\"  class=\"ObjectOfPrimaryKey\">Primary Index</th>"
        "<td class=\"ObjectOfPrimaryKey\">id</td></tr>\r\n"
        "\t<tr class=\"TableHeader\"><th align=\"left\"  class=\"ObjectOfUniqueKey\">code</th>"
        "<td class=\"ObjectOfUniqueKey\">code</td></tr>\r\n"
        "\t<tr class=\"TableHeader\"><th align=\"left\"  class=\"Object\">parent</th>"
        "<td class=\"Object\">parent</td></tr>\r\n"
        "</table><br>\r\n"
        "<h3>Fields:</h3>\r\n"
        "<table border=\"0\" cellspacing=\"0\" summary=\"child\" class=\"TableObject\">\r\n"
        "\t<tr class=\"TableHeader\"><th class=\"ObjectHeader\">Name</th><th class=\"ObjectHeader\">Type</th>"
        "<th class=\"ObjectHeader\">NULL</th><th class=\"ObjectHeader\">Default</th>"
        "<th class=\"ObjectHeader\">Extras</th><th class=\"ObjectHeader\">Comment</th></tr>\r\n"
        "\t<tr><th align=\"left\" class=\"ObjectOfPrimaryKey\">id</th><td class=\"ObjectOfPrimaryKey\">int(11)</td>"
        "<td class=\"ObjectOfPrimaryKey\">&nbsp;</td><td class=\"ObjectOfPrimaryKey\">&nbsp;</td>"
        "<td class=\"ObjectOfPrimaryKey\">auto_increment</td><td class=\"ObjectOfPrimaryKey\">the &lt;key&gt;</td>"
        "\t</tr>\r\n"
        "\t<tr><th align=\"left\" class=\"ObjectOfUniqueKey\">code</th><td class=\"ObjectOfUniqueKey\">char(3)</td>"
        "<td class=\"ObjectOfUniqueKey\">&nbsp;</td><td class=\"ObjectOfUniqueKey\">'x&amp;y'</td>"
        "<td class=\"ObjectOfUniqueKey\">&nbsp;</td><td class=\"ObjectOfUniqueKey\">&nbsp;</td>\t</tr>\r\n"
        "\t<tr><th align=\"left\" class=\"Object\">parent</th><td class=\"Object\">int(11)</td>"
        "<td class=\"Object\">NULL</td><td class=\"Object\">NULL</td><td class=\"Object\">&nbsp;</td>"
        "<td class=\"Object\">&nbsp;</td>\t</tr>\r\n"
        "\t<tr><th align=\"left\" class=\"Object\">note</th><td class=\"Object\">varchar(10)</td>"
        "<td class=\"Object\">NULL</td><td class=\"Object\">NULL</td><td class=\"Object\">&nbsp;</td>"
        "<td class=\"Object\">&nbsp;</td>\t</tr>\r\n"
        "</table><br>\r\n"
        "<h3>Foreign Keys:</h3>\r\n"
        "<table border=\"0\" cellspacing=\"0\" summary=\"child\" class=\"TableObject\">\r\n"
        "\t<tr class=\"TableHeader\"><th class=\"ObjectHeader\">Name</th><th class=\"ObjectHeader\">Type</th></tr>\r\n"
        "\t<tr><th align=\"left\" class=\"ObjectHeader\">fk_parent</th>"
        "<td class=\"ObjectHeader\">parent -&gt; parent.id</td></tr>\r\n"
        "</table><br>\r\n"
        "<h3>Data:</h3>\r\n"
        "<table border=\"0\" cellspacing=\"0\" summary=\"child\" class=\"TableData\">\r\n"
        "\t<tr class=\"TableHeader\"><th class=\"DataHeader\" width=\"77\">id</th>"
        "<th class=\"DataHeader\" width=\"21\">code</th><th class=\"DataHeader\" width=\"77\">parent</th>"
        "<th class=\"DataHeader\" width=\"70\">note</th></tr>\r\n"
        "\t<tr class=\"Record2\"><th align=\"right\" class=\"DataOfPrimaryKey\">1</th>"
        "<td class=\"DataOfUniqueKey\">abc</td><td align=\"right\" class=\"Data\">1</td>"
        "<td class=\"Data\">line<br>&#13;&#10;next</td></tr>\r\n"
        "</table><br style=\"page-break-after: always\">\r\n"
        // A view: its title, no rows; no database title, as views get none.
        "<h2 class=\"TableTitle\">View: names</h2>\r\n"
        "<h3>Data:</h3>\r\n"
        "<table border=\"0\" cellspacing=\"0\" summary=\"names\" class=\"TableData\">\r\n"
        "\t<tr class=\"TableHeader\"></tr>\r\n"
        "</table><br style=\"page-break-after: always\">\r\n"
        "</body>\r\n"
        "</html>\r\n"_s.arg(db.Name());
    EXPECT_EQ(QString::fromUtf8(Export(*tool)), expected);
}

TEST_F(ExportMarkupTest, HtmlPlaceholdersAndTheOptionsThatSwitchThem)
{
    // The first record has a value of each special kind plus a NULL number and an empty string,
    // the second has NULL in the four special columns, and the third makes the alternation of row
    // styles visible.
    Run(u"CREATE TABLE kinds (m TEXT, b BLOB, bits BIT(4), g POINT, n INT, e VARCHAR(3));"
        "INSERT INTO kinds VALUES ('memo', 'bytes', b'1010', ST_GeomFromText('POINT(1 2)'), NULL, ''),"
        "  (NULL, NULL, NULL, NULL, 5, 'x'), ('m3', 'b3', b'1', NULL, 6, 'y')"_s);
    const QString nullCell = u"<td class=\"DataNullValue\">&lt;NULL&gt;</td>"_s;
    // widths lists the pixel widths of the six columns in table order. row1 is the complete first
    // record, while row2Start covers just the beginning of the second, as far as the case needs
    // it.
    const struct {
        const char *what;
        std::function<void(TTExportHTML &)> set;
        QString widths, row1, row2Start;
    } cases[] = {
        {"defaults", [](TTExportHTML &) {}, u"56 49 49 49 77 21"_s,
         u"\t<tr class=\"Record2\"><td class=\"Data\">&lt;MEMO&gt;</td><td class=\"Data\">&lt;BLOB&gt;</td>"
         "<td class=\"Data\">&lt;BIT&gt;</td><td class=\"Data\">&lt;GEO&gt;</td>"
         "<td align=\"right\" class=\"DataNullValue\">&lt;NULL&gt;</td><td class=\"Data\">&nbsp;</td></tr>\r\n"_s,
         u"\t<tr class=\"Record\">"_s + nullCell + nullCell + nullCell + nullCell +
             u"<td align=\"right\" class=\"Data\">5</td>"_s},
        {"contents", [](TTExportHTML &tool) { tool.MemoContent = tool.BlobContent = true; }, u"350 350 49 49 77 21"_s,
         u"\t<tr class=\"Record2\"><td class=\"Data\">memo</td><td class=\"Data\">bytes</td>"
         "<td class=\"Data\">&lt;BIT&gt;</td><td class=\"Data\">&lt;GEO&gt;</td>"
         "<td align=\"right\" class=\"DataNullValue\">&lt;NULL&gt;</td><td class=\"Data\">&nbsp;</td></tr>\r\n"_s,
         u"\t<tr class=\"Record\">"_s + nullCell},
        {"plain", [](TTExportHTML &tool) { tool.NullText = tool.RowBackground = false; }, u"56 49 49 49 77 21"_s,
         u"\t<tr class=\"Record\"><td class=\"Data\">&lt;MEMO&gt;</td><td class=\"Data\">&lt;BLOB&gt;</td>"
         "<td class=\"Data\">&lt;BIT&gt;</td><td class=\"Data\">&lt;GEO&gt;</td>"
         "<td align=\"right\" class=\"DataNullValue\">&nbsp;</td><td class=\"Data\">&nbsp;</td></tr>\r\n"_s,
         u"\t<tr class=\"Record\"><td class=\"DataNullValue\">&nbsp;</td>"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new tool per case starts from the default options, and a file named after the case
        // keeps the outputs apart.
        auto tool = Html(QString::fromLatin1(c.what) + u".html"_s);
        tool->Data = true;
        // MemoContent and BlobContent leave the BIT and geometry placeholders as they are. With
        // NullText off a NULL looks as blank as an empty string, yet it keeps the class
        // DataNullValue, so the two can still be told apart in the file.
        c.set(*tool);
        tool->AddDBObject(Table(u"kinds"_s));
        const QString html = QString::fromUtf8(Export(*tool));

        QStringList widths;
        for (const QString &name : {u"m"_s, u"b"_s, u"bits"_s, u"g"_s, u"n"_s, u"e"_s}) {
            // This finds the quote that closes the width attribute in the column's header cell.
            // The search backwards from there gives the attribute's start, and adding 7 skips its
            // name, the equals sign and the opening quote, so mid returns 56 for m in the default
            // case. The closing tag in the search text keeps b from matching bits.
            const qsizetype at = html.indexOf(u"\">"_s + name + u"</th>"_s);
            ASSERT_GT(at, 0) << name.toStdString();
            const qsizetype from = html.lastIndexOf(u"width=\""_s, at) + 7;
            widths.append(html.mid(from, at - from));
        }
        EXPECT_EQ(widths.join(u' '), c.widths);
        EXPECT_TRUE(html.contains(c.row1)) << html.toStdString();
        EXPECT_TRUE(html.contains(c.row2Start)) << html.toStdString();
        // The third record is odd again.
        EXPECT_EQ(html.count(u"<tr class=\"Record2\">"_s), std::strcmp(c.what, "plain") == 0 ? 0 : 2);
    }

    auto shaded = Html(u"shaded.html"_s);
    // No object is added: the option shows in the style sheet, so comparing the start of the file
    // is enough.
    shaded->IndexBackground = true;
    EXPECT_TRUE(QString::fromUtf8(Export(*shaded)).startsWith(HtmlHead(u"shaded"_s, true)));
}

TEST_F(ExportMarkupTest, HtmlTakesFontTextsAndVersionFromTheSessionsPreferences)
{
    // Both values are set before the tool is constructed, so the test holds whether it reads them
    // then or during the run. The ampersand checks that the font name is escaped on its way into
    // the style sheet.
    preferences_->GridFont.Name = u"Grid & Co"_s;
    preferences_->GridFont.Size = 12; // 16 px at 96 dpi
    // Built directly and not with Html, which would overwrite the font and version that are to
    // come from the preferences.
    TTExportHTML tool(*connection, 65001, out.filePath(u"defaults.html"_s));
    tool.Data = true;
    const QString html = QString::fromUtf8(Export(tool));
    EXPECT_TRUE(html.contains(u"\t<meta name=\"generator\" content=\"Vellomarix "_s +
                              TTExportHTML::Escape(preferences_->GetVersionStr()) + u"\">\r\n"_s));
    EXPECT_TRUE(html.contains(u"\t\tbody {font-family:Arial,Helvetica,sans-serif; font-size:16px;}\r\n"_s));
    EXPECT_TRUE(html.contains(u"font-family:Grid &amp; Co}\r\n"_s));
}

TEST_F(ExportMarkupTest, GridExportsItsStatementAndTheSelectedRows)
{
    Run(u"CREATE TABLE g (id INT PRIMARY KEY, name VARCHAR(10));"
        "INSERT INTO g VALUES (1, 'one'), (2, 'two'), (3, 'three')"_s);
    TMySQLDataSet dataSet;
    dataSet.SetConnection(connection.get());
    // twice is computed, so it belongs to no table column. In the XML its field element has no
    // name attribute, while id and name keep theirs.
    dataSet.SetCommandText(u"SELECT id, name, id * 2 AS twice FROM g ORDER BY id"_s);
    dataSet.Open();
    ASSERT_TRUE(dataSet.Active());

    // Two selected rows go in selection order; one selected row is only the cursor.
    TestGrid two(dataSet, {2, 0});
    auto xml = Xml(u"grid.xml"_s);
    // Data is not set for this tool, and the rows of the grid are expected all the same.
    xml->AddDBGrid(two);
    EXPECT_EQ(QString::fromUtf8(Export(*xml)),
              u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
              "<mysql>\r\n"
              "\t<database name=\"%1\">\r\n"
              "\t\t<table>\r\n"
              "\t\t\t<row><field name=\"id\">3</field><field name=\"name\">three</field><field>6</field></row>\r\n"
              "\t\t\t<row><field name=\"id\">1</field><field name=\"name\">one</field><field>2</field></row>\r\n"
              "\t\t</table>\r\n"
              "\t</database>\r\n"
              "</mysql>\r\n"_s.arg(db.Name()));

    // Record 1 is id 2, but all three rows are expected below, because a selection of one row does
    // not narrow the export.
    TestGrid one(dataSet, {1});
    auto html = Html(u"grid.html"_s);
    // For a grid, Structure writes the statement under a heading of its own, in place of the
    // indices, fields and foreign keys of a table.
    html->Structure = true;
    html->Data = true;
    html->AddDBGrid(one);
    // There is no database title and no summary attribute, as a grid has no table name. id is
    // still known as the primary key and gets header cells, although it comes from a query. The
    // width of twice is taken from the data set, because the server decides the type of id * 2.
    const QString expected =
        HtmlHead(u"grid"_s) +
        u"<h2 class=\"TableTitle\">Select:</h2>\r\n"
        "<pre>SELECT id, name, id * 2 AS twice FROM g ORDER BY id</pre>\r\n"
        "<h2 class=\"TableTitle\">Data:</h2>\r\n"
        "<table border=\"0\" cellspacing=\"0\" class=\"TableData\">\r\n"
        "\t<tr class=\"TableHeader\"><th class=\"DataHeader\" width=\"77\">id</th>"
        "<th class=\"DataHeader\" width=\"70\">name</th><th class=\"DataHeader\" width=\"%1\">twice</th></tr>\r\n"
        "\t<tr class=\"Record2\"><th align=\"right\" class=\"DataOfPrimaryKey\">1</th><td class=\"Data\">one</td>"
        "<td align=\"right\" class=\"Data\">2</td></tr>\r\n"
        "\t<tr class=\"Record\"><th align=\"right\" class=\"DataOfPrimaryKey\">2</th><td class=\"Data\">two</td>"
        "<td align=\"right\" class=\"Data\">4</td></tr>\r\n"
        "\t<tr class=\"Record2\"><th align=\"right\" class=\"DataOfPrimaryKey\">3</th><td class=\"Data\">three</td>"
        "<td align=\"right\" class=\"Data\">6</td></tr>\r\n"
        "</table><br style=\"page-break-after: always\">\r\n"
        "</body>\r\n"
        "</html>\r\n"_s.arg(dataSet.FieldByName(u"twice"_s).DisplayWidth * 7);
    EXPECT_EQ(QString::fromUtf8(Export(*html)), expected);
    // The grid's cursor is where it was.
    EXPECT_EQ(dataSet.RecNo(), 0);
}

} // namespace
} // namespace vx
