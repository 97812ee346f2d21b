#pragma once

// The program's shared list of 16x16 images. Image 0 is the blank icon, images 1..N the icons
// of the skin, and after them the session icons.

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace vx {

class TPPreferences;

class TImageList : public QObject {
    Q_OBJECT
public:
    static constexpr int kSize = 16;

    explicit TImageList(QObject *parent = nullptr);

    int Count() const { return int(icons_.size()); }
    QIcon Icon(int index) const { return icons_.value(index); }
    QList<QIcon> Icons() const { return icons_; }

    // Adds an icon (fitted to 16x16) and answers its index.
    int Add(const QIcon &icon);
    // Adds the icon of a file; -1 when the file cannot be read as an image.
    int AddFile(const QString &fileName);
    // Adds the icon of a file read when it is first shown, blank if it cannot be read then; a
    // skin names far more images than a window shows at start.
    int AddFileWhenShown(const QString &fileName);
    void Clear();

    // Changes between the two are announced once, at the end.
    void BeginUpdate();
    void EndUpdate();

signals:
    void Changed();

private:
    void Notify();

    QList<QIcon> icons_;
    int updating_ = 0;
    bool changedWhileUpdating_ = false;
};

// A transparent 16x16 icon.
QIcon BlankIcon();
// The image of a file fitted to 16x16; a null icon when the file cannot be read.
QIcon LoadIconFile(const QString &fileName);

// The process-wide list; it holds the blank icon from the start.
TImageList &SmallImages();

// Refills the list from a skin: the blank icon, then image i = the icon of fileOf(i) for
// i = 1..count (the blank icon for a missing or unreadable file), then whatever the reload
// handlers append again. One change notification at the end.
void ReloadSkinIcons(TImageList &list, int count, const std::function<QString(int)> &fileOf);

// Refills SmallImages from the skin the preferences have open.
void ReloadSkinIcons(TPPreferences &preferences);
// From now on every Load of the preferences that reopens a skin refills SmallImages.
void InstallSkinReload(TPPreferences &preferences);

// Appends the icon of a file to SmallImages: the new index, or -1 when it cannot be read.
int AppendIcon(const QString &iconFile);

// Run after every skin reload, before its notification, so icons appended behind the skin
// (the session icons) are appended again and their owners learn the new indexes.
int AddSkinReloadHandler(std::function<void()> handler);
void RemoveSkinReloadHandler(int id);

} // namespace vx
