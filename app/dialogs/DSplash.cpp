/*
 * Builds a fixed-size information window and fills it in stages. The constructor makes the widgets
 * without their texts. CMChangePreferences() loads the texts in the current language and places
 * the lines whose width depends on them. FormShow() collects the credits when a showing finds
 * their box empty; since CMChangePreferences() empties that box, a language change reaches the
 * credits too. creditsShown_ ties the toggle button to the box and is changed through
 * ShowCredits().
 */
#include "app/dialogs/DSplash.h"

#include "app/base/HelpButton.h"
#include "resources/Release.h"
#include "settings/IniFile.h"
#include "settings/Preferences.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QUrl>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

QLabel *Label(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

} // namespace

TDSplash::TDSplash(TPPreferences &preferences, QWidget *parent) : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(u"DSplash"_s);
    setFixedSize(498, 354);
    const QFont systemFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    setFont(systemFont);

    // Qt puts siblings made later on top, so the picture has to come first: the labels below are
    // drawn over it, and the credits box, made after them, covers those within its rectangle.
    Image = Label(u"Image"_s, this);
    Image->setGeometry(0, 0, 500, 300);
    Image->setPixmap(QPixmap(u":/about/Splash.png"_s));
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, 300, 498, 2);

    FVersion = Label(u"FVersion"_s, this);
    QFont versionFont = systemFont;
    versionFont.setBold(true);
    versionFont.setPixelSize(17);
    FVersion->setFont(versionFont);
    FVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FVersion->setStyleSheet(u"color: white"_s);
    FBuild = Label(u"FBuild"_s, this);
    QFont buildFont = systemFont;
    buildFont.setPixelSize(13);
    FBuild->setFont(buildFont);
    FBuild->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FBuild->setStyleSheet(u"color: white"_s);
    FURI = Label(u"FURI"_s, this);
    FURI->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FURI->setCursor(Qt::PointingHandCursor);
    FURI->setStyleSheet(u"color: white; text-decoration: underline"_s);
    // A QLabel has no clicked signal; eventFilter() catches the mouse release instead.
    FURI->installEventFilter(this);
    FCopyright = Label(u"FCopyright"_s, this);
    QFont smallFont = systemFont;
    smallFont.setPixelSize(9);
    FCopyright->setFont(smallFont);
    FCopyright->setStyleSheet(u"color: white"_s);
    FCopyright->setGeometry(8, 284, 300, 12);

    FAppreciation = new QPlainTextEdit(this);
    FAppreciation->setObjectName(u"FAppreciation"_s);
    FAppreciation->setReadOnly(true);
    FAppreciation->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FAppreciation->setGeometry(230, 10, 258, 270);
    FAppreciation->hide();

    FBHelp = new QPushButton(this);
    FBHelp->setObjectName(u"FBHelp"_s);
    FBHelp->setGeometry(8, 316, 100, 28);
    FBAppreciation = new QPushButton(this);
    FBAppreciation->setObjectName(u"FBAppreciation"_s);
    FBAppreciation->setGeometry(116, 316, 140, 28);
    FBOk = new QPushButton(this);
    FBOk->setObjectName(u"FBOk"_s);
    FBOk->setGeometry(390, 316, 100, 28);
    FBOk->setDefault(true);

    connect(FBOk, &QPushButton::clicked, this, &QDialog::accept);
    // Reads creditsShown_ at each click, so the one button both opens and closes the credits.
    connect(FBAppreciation, &QPushButton::clicked, this, [this] { ShowCredits(!creditsShown_); });
    ConnectHelpButton(FBHelp);
}

TDSplash::~TDSplash() = default;

void TDSplash::CMChangePreferences()
{
    TPPreferences &p = preferences_;
    setWindowTitle(p.LoadStr(367) + u' ' + QGuiApplication::applicationDisplayName());
    FVersion->setText(p.LoadStr(169) + u' ' + QString::number(p.VerMajor) + u'.' + QString::number(p.VerMinor));
    FBuild->setText(u'(' + p.LoadStr(737) + u": "_s + QString::number(p.VerRelease) + u'.' +
                    QString::number(p.VerBuild) + u')');
    // adjustSize() must come before move(): the right edge is held at x = 490, so the left one
    // depends on the width of the new text. A build label 100 wide goes to x = 390; a version
    // label 120 wide then goes to 390 - 8 - 120 = 262.
    FBuild->adjustSize();
    FBuild->move(490 - FBuild->width(), 240);
    FVersion->adjustSize();
    // Needs FBuild in its final place. The two are centred on each other: with heights 16 and 22
    // the version goes to y = 240 + (16 - 22) / 2 = 237.
    FVersion->move(FBuild->x() - 8 - FVersion->width(), 240 + (FBuild->height() - FVersion->height()) / 2);

    // No address, no link.
    FURI->setText(QString::fromUtf8(ProductUrl));
    FURI->setVisible(*ProductUrl != 0);
    FURI->adjustSize();
    FURI->move(490 - FURI->width(), 264);
    FCopyright->setText(QString::fromUtf8(CopyrightLine));

    // The empty document tells FormShow() to collect the credits again, with headings in the new
    // language.
    FAppreciation->clear();
    FBHelp->setText(p.LoadStr(654));
    FBAppreciation->setText(p.LoadStr(628).remove(u'&') + u" >"_s);
    FBOk->setText(p.LoadStr(231));
    UpdateHelpButton(FBHelp);
}

void TDSplash::showEvent(QShowEvent *event)
{
    TDialogForm_Ext::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; skipping them leaves opened credits open.
    if (!event->spontaneous())
        FormShow();
}

bool TDSplash::eventFilter(QObject *watched, QEvent *event)
{
    // The label's text is itself the address to open.
    if (watched == FURI && event->type() == QEvent::MouseButtonRelease && !FURI->text().isEmpty()) {
        QDesktopServices::openUrl(QUrl(FURI->text()));
        return true;
    }
    return TDialogForm_Ext::eventFilter(watched, event);
}

void TDSplash::FormShow()
{
    // The skin and language files are read again only after the texts have changed, not on each
    // showing.
    if (FAppreciation->document()->isEmpty())
        FillCredits();
    // A window that was hidden with its credits open starts with the picture again.
    if (creditsShown_)
        ShowCredits(false);
    FBOk->setFocus();
}

// Goes through the .ini files in name order and adds one line per author. kind must be in upper
// case, because the file's Type is upper-cased before the comparison.
QStringList TDSplash::Authors(const QString &folder, const QString &kind, bool byCodePage) const
{
    QStringList lines;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({u"*.ini"_s}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString path = dir.filePath(name);
        unsigned codePage = IniFile::AutoDetect;
        if (byCodePage) {
            bool ok = false;
            // The code page that decodes the file stands in the file itself, so it is peeked at
            // before the real reading. A missing, non-numeric or zero value leaves the detection
            // on.
            const unsigned stated = IniFile::PeekString(path, u"Font"_s, u"CodePage"_s).value_or(QString()).toUInt(&ok);
            if (ok && stated != 0)
                codePage = stated;
        }
        const IniFile file(path, codePage);
        if (file.ReadString(u"Global"_s, u"Type"_s, QString()).toUpper() != kind)
            continue;
        const QString title = file.ReadString(u"Global"_s, u"Name"_s, QString());
        // The keys are Author and Author_2 to Author_15. An empty one does not end the loop, so
        // gaps are allowed: Name "Blue" with Author "A" and Author_3 "B" gives "A (Blue)" and "B
        // (Blue)".
        for (int n = 1; n <= 15; ++n) {
            const QString key = n == 1 ? u"Author"_s : u"Author_"_s + QString::number(n);
            const QString author = file.ReadString(u"Global"_s, key, QString());
            if (!author.isEmpty())
                lines.append(author + u" ("_s + title + u')');
        }
    }
    return lines;
}

void TDSplash::FillCredits()
{
    TPPreferences &p = preferences_;
    QStringList lines{p.LoadStr(750) + u':'};
    QFile credits(u":/about/Credits.txt"_s);
    if (credits.open(QIODevice::ReadOnly))
        for (const QString &line : QString::fromUtf8(credits.readAll()).split(u'\n', Qt::SkipEmptyParts))
            lines.append(line);
    const auto section = [&](const QString &folder, int heading, const QString &kind, bool byCodePage) {
        // The empty path is tested first, since QDir would take it for the current directory. A
        // folder without .ini files gets neither the blank line nor the heading.
        if (folder.isEmpty() || QDir(folder).entryList({u"*.ini"_s}, QDir::Files | QDir::Hidden).isEmpty())
            return;
        lines.append(QString());
        lines.append(p.LoadStr(heading) + u':');
        lines.append(Authors(folder, kind, byCodePage));
    };
    section(p.SkinPath, 734, u"SKIN"_s, false);
    section(p.LanguagePath, 629, u"LANGUAGE"_s, true);
    FAppreciation->setPlainText(lines.join(u'\n'));
}

// Sets the flag, the box and the button together; the button's text names the view that the next
// click leads to.
void TDSplash::ShowCredits(bool shown)
{
    creditsShown_ = shown;
    FAppreciation->setVisible(shown);
    if (shown) {
        FAppreciation->verticalScrollBar()->setValue(0);
        FBAppreciation->setText(u"< "_s + preferences_.LoadStr(168).remove(u'&'));
    } else {
        FBAppreciation->setText(preferences_.LoadStr(628).remove(u'&') + u" >"_s);
    }
}

} // namespace vx
