#pragma once

// Many short texts in one allocation: the texts read from one definition (names, collations,
// defaults, comments) are written one after another into a shared block, each an ordinary
// QString that refers to its part of the block. A text that is changed later detaches as any
// shared QString does; a block lives while one of its texts does.

#include <QString>
#include <QStringView>

namespace vx {

class TCTextPool {
public:
    // Blocks of about that many characters; 0 leaves every text to its own allocation.
    explicit TCTextPool(qsizetype blockSize);

    // A copy of text; empty text gives an empty string.
    QString Add(QStringView text);

private:
    QString block_;
    qsizetype blockSize_;
    qsizetype used_ = 0;
    qsizetype capacity_ = 0;
};

} // namespace vx
