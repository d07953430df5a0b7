#include "theme/FocusRing.h"

#include "theme/Theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

namespace nomira::FocusRing {

namespace {

const char* const paintedProperty = "focusRingPainted";
const char* const frameProperty = "focusRingFrame";
const char* const trackerName = "focusRingTracker";
constexpr qreal band = room / 2.0;
constexpr qreal ringRadius = 6;

// The ring over a control that does not paint it itself: a child laid over the whole control, on top of
// its other children (a table's viewport, a pop-up menu's field), letting every mouse event through.
class Ring : public QWidget {
public:
    explicit Ring(QWidget* host) : QWidget(host)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(host->rect());
        host->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent())
            return false;
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child() != this)
            raise();
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paint(painter, rect(), ringRadius);
    }
};

bool byKeyboard(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
}

// Each scroll area the control is in, innermost first, scrolls it into view: Tab can land on a control
// far outside the view (from a footer into the top of a long page).
void bringIntoView(QWidget* focus)
{
    for (QWidget* outer = focus->parentWidget(); outer && !outer->isWindow(); outer = outer->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(outer); area && area->widget())
            area->ensureWidgetVisible(focus);
    }
}

// A one-line field of its own (not the text part of a spin box or pop-up menu).
QLineEdit* plainField(QObject* object)
{
    auto* field = qobject_cast<QLineEdit*>(object);
    if (!field || qobject_cast<QAbstractSpinBox*>(field->parent()) ||
        qobject_cast<QComboBox*>(field->parent()))
        return nullptr;
    return field;
}

class Tracker : public QObject {
public:
    explicit Tracker(QApplication* app) : QObject(app)
    {
        setObjectName(QLatin1String(trackerName));
        app->installEventFilter(this);
        connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { place(now); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            if (byKeyboard(static_cast<QFocusEvent*>(event)->reason()))
                bringIntoView(static_cast<QWidget*>(watched));
        } else if (event->type() == QEvent::FocusOut) {
            // A field tabbed through was left with its end in view (Tab selects the whole text and puts
            // the cursor after it): the start is what names its content.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
                return false;
            if (QLineEdit* field = plainField(watched))
                field->setCursorPosition(0);
        }
        return false;
    }

private:
    void place(QWidget* focus)
    {
        delete m_ring;
        if (!focus || focus->property(paintedProperty).toBool())
            return;
        QWidget* host = focus->property(frameProperty).value<QWidget*>();
        m_ring = new Ring(host ? host : focus);
    }

    QPointer<Ring> m_ring;
};

} // namespace

void paint(QPainter& painter, const QRectF& rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setBrush(Qt::NoBrush);
    // Each stroke is centred on its band, so both lie whole inside the rectangle.
    const qreal half = band / 2;
    painter.setPen(QPen(Theme::accent(), band));
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), qMax(0.0, radius - half),
                            qMax(0.0, radius - half));
    const qreal inner = band + half;
    painter.setPen(QPen(Theme::bg(), band));
    painter.drawRoundedRect(rect.adjusted(inner, inner, -inner, -inner), qMax(0.0, radius - inner),
                            qMax(0.0, radius - inner));
    painter.restore();
}

void install(QApplication& app)
{
    if (!app.findChild<QObject*>(QLatin1String(trackerName), Qt::FindDirectChildrenOnly))
        new Tracker(&app);
}

void paintedByWidget(QWidget* widget)
{
    widget->setProperty(paintedProperty, true);
}

void showOn(QWidget* field, QWidget* frame)
{
    field->setProperty(frameProperty, QVariant::fromValue(frame));
}

bool shownOnFrame(const QWidget* field)
{
    return field->property(frameProperty).value<QWidget*>() != nullptr;
}

} // namespace nomira::FocusRing
