/*
 * A status bar of six permanent labels addressed by index, where a panel's text lives only in its
 * label, messages go to panel 0 and the start of a request blanks panel 4.
 */
#pragma once

// Placeholder until the status bar lands.

#include <QStatusBar>
#include <QLabel>
#include <QList>
#include <functional>

namespace vx {

class TMySQLConnection;

class TClientStatusBar : public QStatusBar {
public:
    explicit TClientStatusBar(QWidget *parent = nullptr) : QStatusBar(parent)
    {
        for (int i = 0; i < 6; ++i) {
            // The bar, as parent, deletes the labels; labels_ only keeps their order.
            labels_.append(new QLabel(this));
            addPermanentWidget(labels_.last());
        }
    }
    // The index goes unchecked into the list, so it must be 0 to 5.
    void SetPanelText(int panel, const QString &text) { labels_[panel]->setText(text); }
    QString PanelText(int panel) const { return labels_[panel]->text(); }
    void ShowMessage(const QString &text) { SetPanelText(0, text); }
    bool MessageShown() const { return false; }
    std::function<void()> OnMessageTimeout;
    void SetConnection(TMySQLConnection *) {}
    void UpdateConnectedSince() {}
    void BeginRequest() { SetPanelText(4, {}); }
    std::function<QString(int)> LoadStr;
    void ApplyTexts() {}

private:
    QList<QLabel *> labels_;
};

} // namespace vx
