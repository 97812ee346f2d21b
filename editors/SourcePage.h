#pragma once

// The Source page of an editor: the object's stored definition, read only, fetched the first
// time the page is shown after each show of the dialog.

#include <QWidget>

#include <functional>

namespace vx {

class TPPreferences;
class TSQLMemo;

class TSourcePage : public QWidget {
    Q_OBJECT
public:
    explicit TSourcePage(QWidget *parent = nullptr);

    TSQLMemo *FSource;
    // The text; asked once until Reset.
    std::function<QString()> Text;

    void Reset();
    // Fills the memo when it is empty.
    void Fill();
    void ApplyPreferences(const TPPreferences &preferences);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool filled_ = false;
};

} // namespace vx
