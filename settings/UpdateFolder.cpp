/*
 * Names the private cache folder for downloaded setup programs, checks that a file lies directly
 * in it and creates new files there. The folder is worked out from the environment on each call,
 * not remembered.
 */
#include "settings/UpdateFolder.h"

#include "settings/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

using namespace Qt::StringLiterals;

QString UpdateFolder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, as the XDG base directory rules ask.
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + u"/.cache"_s;
    return cache + u"/Orvanta/Vellomarix/updates/"_s;
}

bool IsUpdateFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    // Canonical paths resolve links among the folders themselves, so two spellings of one folder
    // compare equal.
    return QDir(info.absolutePath()).canonicalPath() == QDir(UpdateFolder()).canonicalPath();
}

int CreateUpdateFile(const QString &url, QString &path)
{
    path.clear();
    const QString folder = UpdateFolder();
    if (!MakePrivatePath(folder))
        return -1;
    // The last part of the address, without query; only plain characters.
    QString name = url.section(u'?', 0, 0).section(u'#', 0, 0).section(u'/', -1);
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_'))
            c = u'_';
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.isEmpty())
        name = u"setup"_s;
    // The number goes before the last dot: "app-1.2.run" has "app-1.2 (2).run" as its second
    // candidate.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int number = 1; number < 1000; ++number) {
        const QString candidate =
            folder + (number == 1 ? name : base + u" ("_s + QString::number(number) + u')' + extension);
        // O_EXCL makes the test for an existing file and its creation one step. Only a taken name
        // moves on to the next number; another error ends the search.
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            path = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace vx
