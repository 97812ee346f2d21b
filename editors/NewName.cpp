/*
 * Asks taken about one candidate after another and returns the first it refuses: with "t" and "t2"
 * taken the result is "t3". The loop has no limit, so taken must refuse some candidate.
 */
#include "editors/NewName.h"

namespace vx {

QString FreeName(const QString &proposal, const std::function<bool(const QString &name)> &taken)
{
    if (!taken(proposal))
        return proposal;
    for (qint64 number = 2;; ++number) {
        const QString name = proposal + QString::number(number);
        if (!taken(name))
            return name;
    }
}

} // namespace vx
