/*
 * Keeps a list of the live forms and gives them a common handling of fonts and preference changes.
 * A form enters the list in its constructor and leaves it in its destructor; AllForms and
 * BroadcastChangePreferences work from that list. Messages and Qt events reach a form through
 * HandleFormEvent, which calls the virtual handlers.
 */
#include "settings/forms/Forms_Ext.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStatusBar>

namespace vx {

namespace {

QList<TForm_ExtBase *> &Forms()
{
    static QList<TForm_ExtBase *> forms;
    return forms;
}

} // namespace

void LogFontToFont(QFont &font, const QFont &description)
{
    // Fixed pitch is only switched on, never off, so a font that already has it keeps it.
    if (description.fixedPitch())
        font.setFixedPitch(true);
    // A QFont holds its size in pixels or in points and answers -1 for the other, so the size is
    // copied in the unit the description uses.
    if (description.pixelSize() > 0)
        font.setPixelSize(description.pixelSize());
    else if (description.pointSizeF() > 0)
        font.setPointSizeF(description.pointSizeF());
    font.setFamilies(description.families().isEmpty() ? QStringList{description.family()} : description.families());
    font.setItalic(description.italic());
    font.setUnderline(description.underline());
    font.setStrikeOut(description.strikeOut());
    font.setBold(false);
}

void SetStatusBarFont(QWidget *control, const QFont &description)
{
    if (!control)
        return;
    if (auto *bar = qobject_cast<QStatusBar *>(control)) {
        QFont font = bar->font();
        LogFontToFont(font, description);
        bar->setFont(font);
        bar->setFixedHeight(QFontMetrics(font).height() + 8);
        return;
    }
    for (QObject *child : control->children()) {
        if (auto *widget = qobject_cast<QWidget *>(child))
            SetStatusBarFont(widget, description);
    }
}

TForm_ExtBase::TForm_ExtBase(QWidget *widget) : widget_(widget) { Forms().append(this); }

// TForm_ExtOf names its widget class first among its bases, so this runs before the widget is
// destroyed and AllForms never hands out a dead one.
TForm_ExtBase::~TForm_ExtBase() { Forms().removeOne(this); }

void TForm_ExtBase::CMSysFontChanged()
{
    QFont font = widget_->font();
    LogFontToFont(font, QApplication::font());
    widget_->setFont(font);
    SetStatusBarFont(widget_, QApplication::font("QStatusBar"));
}

bool TForm_ExtBase::HandleFormEvent(QEvent *event)
{
    if (IsMessage(event, CM_CHANGEPREFERENCES)) {
        CMChangePreferences();
        return true;
    }
    if (IsMessage(event, CM_SYSFONTCHANGED)) {
        CMSysFontChanged();
        return true;
    }
    switch (event->type()) {
    case QEvent::ApplicationFontChange:
        CMSysFontChanged();
        break;
    case QEvent::WindowActivate:
        Activate();
        break;
    case QEvent::WindowDeactivate:
        Deactivate();
        break;
    default:
        break;
    }
    // Unlike the two messages above, Qt's own events are only observed: false lets the widget
    // class process them too.
    return false;
}

QList<QWidget *> AllForms()
{
    QList<QWidget *> result;
    for (TForm_ExtBase *form : Forms())
        result.append(form->FormWidget());
    return result;
}

void BroadcastChangePreferences(QWidget *first)
{
    // A handler may close or create forms, so each form is looked up again before its turn.
    QList<QPointer<QWidget>> targets;
    if (first && AllForms().contains(first))
        targets.append(first);
    for (QWidget *form : AllForms()) {
        if (form != first)
            targets.append(form);
    }
    // The pointer turns null when a form is deleted. Forms created during the broadcast are not in
    // targets and get no message.
    for (const QPointer<QWidget> &form : targets) {
        if (form && AllForms().contains(form.data()))
            SendMessage(form.data(), CM_CHANGEPREFERENCES);
    }
}

} // namespace vx
