#pragma once

// The go-to dialog as the windows see it ("DGoto"): one value row per caption (key values or
// a line number).

#include <QString>
#include <QStringList>

namespace vx {

class TGotoDialog {
public:
    virtual ~TGotoDialog();

    // The rows' captions, separated by ";".
    QString Captions;
    // After OK: the trimmed values, one per row.
    QStringList Values;

    virtual bool Execute() = 0;
};

} // namespace vx
