/*
 * Holds the shared 16x16 icons and refills them when the skin changes. Icons enter a TImageList
 * either fitted at once or as lazy icons that read their file when first shown, and Changed
 * reports each change, or one batch of changes. ReloadSkinIcons rebuilds the list in one batch
 * and, for SmallImages, runs the registered handlers so that they can append their own icons
 * again.
 */
#include "settings/forms/ImageList.h"

#include "settings/Preferences.h"
#include "settings/forms/LazyIconEngine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QPixmap>

#include <cstdlib>
#include <utility>

namespace vx {

namespace {

constexpr QSize kIconSize(TImageList::kSize, TImageList::kSize);

QIcon Fitted(const QIcon &icon)
{
    if (icon.isNull())
        return BlankIcon();
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.size() == 1 && sizes.constFirst() == kIconSize)
        return icon;
    // QIcon::pixmap may give less than the size asked for, so the result is scaled once more: a
    // 32x16 icon comes back as 16x8 and is stretched to 16x16.
    return QIcon(icon.pixmap(kIconSize).scaled(kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QMap<int, std::function<void()>> &ReloadHandlers()
{
    static QMap<int, std::function<void()>> handlers;
    return handlers;
}

} // namespace

TImageList::TImageList(QObject *parent) : QObject(parent) {}

int TImageList::Add(const QIcon &icon)
{
    icons_.append(Fitted(icon));
    Notify();
    return Count() - 1;
}

int TImageList::AddFile(const QString &fileName)
{
    const QIcon icon = LoadIconFile(fileName);
    return icon.isNull() ? -1 : Add(icon);
}

int TImageList::AddFileWhenShown(const QString &fileName)
{
    // Already fitted when made, so nothing here needs the image.
    icons_.append(TLazyIconEngine::Icon([fileName] {
        // The file is first looked at here, so AddFileWhenShown has already answered an index,
        // even for a file that turns out to be unreadable.
        const QIcon icon = LoadIconFile(fileName);
        return icon.isNull() ? BlankIcon() : icon;
    }));
    Notify();
    return Count() - 1;
}

void TImageList::Clear()
{
    icons_.clear();
    Notify();
}

void TImageList::BeginUpdate() { ++updating_; }

void TImageList::EndUpdate()
{
    // Pairs may nest, and only the outermost end announces: two begins, an Add and two ends emit
    // Changed once. An end without a begin does nothing. The flag is reset before the signal, so a
    // slot can start a new batch.
    if (updating_ > 0 && --updating_ == 0 && std::exchange(changedWhileUpdating_, false))
        emit Changed();
}

void TImageList::Notify()
{
    if (updating_ > 0)
        changedWhileUpdating_ = true;
    else
        emit Changed();
}

QIcon BlankIcon()
{
    QPixmap pixmap(kIconSize);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}

QIcon LoadIconFile(const QString &fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return {};
    QImageReader reader(fileName);
    // An icon file holds small images; a huge one is refused before it is decoded.
    reader.setAllocationLimit(16);
    // Of several images (an .ico file) the one nearest to 16x16 looks best once fitted.
    QImage best;
    int bestDistance = 0;
    // Some formats report no image count, so at least one read is tried.
    const int count = qMax(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        const int distance = std::abs(image.width() - TImageList::kSize) + std::abs(image.height() - TImageList::kSize);
        // Sizes 48, 32 and 16 give distances 64, 32 and 0, so the last is kept; on a tie the
        // earlier image stays.
        if (best.isNull() || distance < bestDistance) {
            best = image;
            bestDistance = distance;
        }
    }
    if (best.isNull())
        return {};
    if (best.size() != kIconSize)
        best = best.scaled(kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QIcon(QPixmap::fromImage(best));
}

// Call it first when the application object exists, since that becomes the list's owner.
TImageList &SmallImages()
{
    // Pixmaps must go before the application object does, so the list goes with it.
    static TImageList *list = [] {
        auto *created = new TImageList(QCoreApplication::instance());
        created->Add(BlankIcon());
        return created;
    }();
    return *list;
}

void ReloadSkinIcons(TImageList &list, int count, const std::function<QString(int)> &fileOf)
{
    list.BeginUpdate();
    list.Clear();
    const QIcon blank = BlankIcon();
    list.Add(blank);
    for (int i = 1; i <= count; ++i) {
        const QString file = fileOf(i);
        // An empty name still takes a slot, otherwise the later skin images would move away from
        // their numbers.
        if (file.isEmpty())
            list.Add(blank);
        else
            list.AddFileWhenShown(file);
    }
    if (&list == &SmallImages()) {
        // A handler may add or remove handlers.
        const auto handlers = ReloadHandlers();
        // Runs inside the batch: with a count of 3 the skin fills 1 to 3, and the first icon a
        // handler appends gets index 4. The copy means a handler removed meanwhile still runs this
        // time.
        for (const auto &handler : handlers)
            handler();
    }
    list.EndUpdate();
}

void ReloadSkinIcons(TPPreferences &preferences)
{
    ReloadSkinIcons(SmallImages(), preferences.GetSkinIconCount(),
                    [&preferences](int index) { return preferences.GetSkinIconFile(index); });
}

void InstallSkinReload(TPPreferences &preferences)
{
    preferences.SkinReloaded = [&preferences] { ReloadSkinIcons(preferences); };
    // The preferences loaded their skin in their constructor, before this hook existed.
    if (preferences.HasSkinFile())
        ReloadSkinIcons(preferences);
}

int AppendIcon(const QString &iconFile) { return SmallImages().AddFile(iconFile); }

int AddSkinReloadHandler(std::function<void()> handler)
{
    static int lastId = 0;
    // Ids start at 1 and rise, and the map is sorted by them, so handlers run in the order they
    // were added.
    ReloadHandlers().insert(++lastId, std::move(handler));
    return lastId;
}

void RemoveSkinReloadHandler(int id) { ReloadHandlers().remove(id); }

} // namespace vx
