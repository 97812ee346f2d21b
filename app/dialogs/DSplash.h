#pragma once

// The program information window: picture, version and build, the product's address and
// copyright line, and on demand the credits: developers, and the authors of the installed
// skins and languages as their files name them.

#include "settings/forms/Forms_Ext.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vx {

class TPPreferences;

class TDSplash : public TDialogForm_Ext {
    Q_OBJECT
public:
    explicit TDSplash(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDSplash() override;

    bool CreditsShown() const { return creditsShown_; }

    QLabel *Image = nullptr;
    QLabel *FVersion = nullptr, *FBuild = nullptr, *FURI = nullptr, *FCopyright = nullptr;
    QPlainTextEdit *FAppreciation = nullptr;
    QPushButton *FBHelp = nullptr, *FBAppreciation = nullptr, *FBOk = nullptr;

protected:
    void CMChangePreferences() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void FillCredits();
    void ShowCredits(bool shown);
    // "author (Name)" of every author value of the [Global] section of each file of the folder
    // whose Type is kind; byCodePage decodes by the file's [Font] CodePage.
    QStringList Authors(const QString &folder, const QString &kind, bool byCodePage) const;

    TPPreferences &preferences_;
    bool creditsShown_ = false;
};

} // namespace vx
