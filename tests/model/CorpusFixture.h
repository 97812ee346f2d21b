#pragma once

// The corpus of CREATE TABLE forms, created in the test's database; its foreign keys to another
// database point into a second database of the test's own.

#include "tests/model/TableFixture.h"

#include <QFile>
#include <QRegularExpression>

namespace vx::test {

class CorpusFixture : public TableFixture {
protected:
    void TearDown() override
    {
        // Tables that refer to the other database go before it does.
        for (const QString &name : referring)
            side.Query(QStringLiteral("DROP TABLE IF EXISTS %1.child").arg(name));
        other.reset();
        TableFixture::TearDown();
    }

    // Creates the corpus tables; their names in the corpus' order (parents first).
    QStringList LoadCorpus()
    {
        QFile file(QStringLiteral(VX_CORPUS));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QString corpus = QString::fromUtf8(file.readAll());
        other = std::make_unique<TestDatabase>();
        referring << u'`' + db.Name() + u'`';
        side.Query(QStringLiteral("CREATE TABLE `%1`.other_parent (id int PRIMARY KEY)").arg(other->Name()));
        side.Query(QStringLiteral("USE `%1`").arg(db.Name()));
        QStringList names;
        static const QRegularExpression nameExpr(QStringLiteral(R"(^CREATE (?:TABLE|SEQUENCE) (`(?:[^`]|``)+`|\w+))"));
        for (const QString &line : corpus.split(u'\n')) {
            if (line.isEmpty() || line.startsWith(u"--"))
                continue;
            QString sql = line;
            side.Query(sql.replace(QStringLiteral("@OTHER@"), u'`' + other->Name() + u'`'));
            const QRegularExpressionMatch match = nameExpr.match(line);
            EXPECT_TRUE(match.hasMatch()) << line.toStdString();
            QString name = match.captured(1);
            if (name.startsWith(u'`'))
                name = name.mid(1, name.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
            names << name;
        }
        return names;
    }
    // A database of the test's own that is dropped after the corpus' referring tables.
    QString SecondDatabase()
    {
        seconds.push_back(std::make_unique<TestDatabase>());
        referring.prepend(u'`' + seconds.back()->Name() + u'`');
        return seconds.back()->Name();
    }

    std::vector<std::unique_ptr<TestDatabase>> seconds;
    std::unique_ptr<TestDatabase> other;
    QStringList referring;
};

} // namespace vx::test
