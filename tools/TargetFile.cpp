/*
 * Replaces a file by writing a temporary one in the same directory and renaming it over the
 * target. Create opens the temporary file, the caller writes and closes it, and Commit sets its
 * permissions and renames it; Write does all of this for a single block of bytes. An empty
 * tempPath marks a target written in place, for which Commit has nothing left to do.
 */
#include "tools/TargetFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace vx {

namespace {

// umask can be read only by setting it, so it is put to 0 and restored at once. A umask of 022
// gives 0666 & ~022 = 0644.
QFileDevice::Permissions NewFilePermissions()
{
    // The mode a plain new file gets: 0666 without the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions permissions;
    if (mode & S_IRUSR)
        permissions |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR)
        permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IRGRP)
        permissions |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP)
        permissions |= QFileDevice::WriteGroup;
    if (mode & S_IROTH)
        permissions |= QFileDevice::ReadOther;
    if (mode & S_IWOTH)
        permissions |= QFileDevice::WriteOther;
    return permissions;
}

} // namespace

std::unique_ptr<QFile> TTargetFile::Create(const QString &target, QString &tempPath, TToolsError &error)
{
    const QFileInfo info(target);
    // A device or pipe is written in place: there is nothing beside it to rename.
    struct stat status {};
    if (::stat(QFile::encodeName(target).constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        auto device = std::make_unique<QFile>(target);
        if (!device->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error.ErrorType = teFile;
            error.ErrorMessage = device->errorString();
            return nullptr;
        }
        tempPath.clear();
        return device;
    }
    auto file = std::make_unique<QTemporaryFile>(info.dir().filePath(QLatin1Char('.') + info.fileName() +
                                                                     QStringLiteral(".XXXXXX")));
    // The file has to outlast its QFile object, as Write closes it before Commit renames it; its
    // removal is now up to the callers.
    file->setAutoRemove(false);
    if (!file->open()) {
        error.ErrorType = teFile;
        error.ErrorMessage = file->errorString();
        return nullptr;
    }
    tempPath = file->fileName();
    return file;
}

bool TTargetFile::Commit(const QString &tempPath, const QString &target, TToolsError &error)
{
    if (tempPath.isEmpty())
        return true;
    const QFileInfo older(target);
    // Set before the rename, so that the target name does not show the temporary file's own mode.
    QFile::setPermissions(tempPath, older.exists() ? QFile::permissions(target) : NewFilePermissions());
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target).constData()) != 0) {
        error.ErrorType = teFile;
        // errno is read before QFile::remove, which may change it.
        error.ErrorMessage = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tempPath);
        return false;
    }
    return true;
}

bool TTargetFile::Write(const QString &target, QByteArrayView bytes, TToolsError &error)
{
    QString tempPath;
    std::unique_ptr<QFile> file = Create(target, tempPath, error);
    if (!file)
        return false;
    // The flush brings out a failed write, such as on a full disk, before Commit replaces the
    // older file.
    if (file->write(bytes.data(), bytes.size()) != bytes.size() || !file->flush()) {
        error.ErrorType = teFile;
        error.ErrorMessage = file->errorString();
        file.reset();
        if (!tempPath.isEmpty())
            QFile::remove(tempPath);
        return false;
    }
    file.reset();
    return Commit(tempPath, target, error);
}

} // namespace vx
