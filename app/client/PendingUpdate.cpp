#include "app/client/PendingUpdate.h"

namespace vx {

bool TPendingUpdate::Take(const TCClientEvent &event)
{
    if (!pending_) {
        pending_ = true;
        class_ = event.ItemClass;
        data_ = event.Data;
        item_ = event.Item;
        return true;
    }
    // What differs is forgotten with everything below it: an event of another class tells
    // nothing about the data or item that changed, one of other data nothing about the item.
    if (!class_ || *class_ != event.ItemClass) {
        class_.reset();
        data_ = nullptr;
        item_ = nullptr;
    } else if (data_ != event.Data) {
        data_ = nullptr;
        item_ = nullptr;
    } else if (item_ != event.Item) {
        item_ = nullptr;
    }
    return false;
}

void TPendingUpdate::Done()
{
    pending_ = false;
    class_.reset();
    data_ = nullptr;
    item_ = nullptr;
}

} // namespace vx
