/*
 * Keeps one factory and at most one live dialog per name in a shared table. RegisterDialog must
 * run before Dialog can create anything.
 */
#include "app/base/DialogRegistry.h"

#include "settings/Messages.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <utility>

namespace vx {

namespace {

// The QPointer turns null when the dialog is destroyed elsewhere, so Dialog then makes a new one.
struct TRegistered {
    TDialogFactory factory;
    QPointer<QDialog> instance;
};

QHash<QString, TRegistered> &Registry()
{
    static QHash<QString, TRegistered> registry;
    return registry;
}

} // namespace

void RegisterDialog(const QString &name, TDialogFactory factory)
{
    Registry()[name].factory = std::move(factory);
}

void UnregisterDialog(const QString &name)
{
    auto it = Registry().find(name);
    if (it == Registry().end())
        return;
    // Erasing the entry alone would leave the dialog alive.
    delete it->instance;
    Registry().erase(it);
}

bool DialogRegistered(const QString &name)
{
    const auto it = Registry().constFind(name);
    return it != Registry().constEnd() && it->factory;
}

QDialog *Dialog(const QString &name)
{
    auto it = Registry().find(name);
    if (it == Registry().end() || !it->factory)
        return nullptr;
    if (!it->instance) {
        it->instance = it->factory();
        if (it->instance)
            SendMessage(it->instance, CM_CHANGEPREFERENCES);
    }
    return it->instance;
}

void FreeDialogs()
{
    // The factories stay registered, so a later Dialog call creates the dialog anew.
    for (auto &entry : Registry())
        delete entry.instance;
}

} // namespace vx
