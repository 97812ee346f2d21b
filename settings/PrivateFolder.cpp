/*
 * Builds a folder path one prefix at a time, then checks that the result really is a folder.
 */
#include "settings/PrivateFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace vx {

using namespace Qt::StringLiterals;

bool MakePrivatePath(const QString &folder, QString *why)
{
    const QByteArray path = QFile::encodeName(folder);
    for (qsizetype i = 1; i <= path.size(); ++i) {
        // For "/a/b" the folders made are "/a" and "/a/b"; starting at 1 passes over the leading
        // slash.
        if (i < path.size() && path[i] != '/')
            continue;
        const QByteArray part = path.left(i);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) {
            if (why)
                *why = u"the folder \"%1\" cannot be made: %2"_s
                           .arg(QFile::decodeName(part), QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    // mkdir gives EEXIST for a plain file too, which only this check catches.
    if (!QFileInfo(folder).isDir()) {
        if (why)
            *why = u"\"%1\" is not a folder"_s.arg(folder);
        return false;
    }
    return true;
}

} // namespace vx
