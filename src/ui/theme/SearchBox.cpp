/*
 * Wraps a plain QLineEdit in a framed row 26 high, with a glass icon and a clear button, and
 * relays the field's signals. textEdited becomes edited(), a focus-in seen by an event filter
 * becomes entered(), and the clear button empties the field and emits edited with empty text. The
 * clear button's visibility follows textChanged, so it tracks text set by code as well as typing.
 */
#include "theme/SearchBox.h"

#include "theme/FocusRing.h"
#include "theme/Icons.h"
#include "theme/Theme.h"
#include "theme/ToolButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace nomira {

SearchBox::SearchBox(const QString& placeholder, QWidget* parent)
    : QFrame(parent), m_field(new QLineEdit(this)),
      m_clear(new SymbolButton(QStringLiteral("xmark.circle.fill"), 11, Theme::faint(),
                               QStringLiteral("Clear search"), this))
{
    Theme::setSurface(this, {Theme::bg(), Theme::line(), 7});
    setFixedHeight(26);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* glass = new QLabel(this);
    glass->setPixmap(Icons::pixmap(QStringLiteral("magnifyingglass"), Theme::symbolSize(11), Theme::faint(),
                                   devicePixelRatioF()));

    m_field->setProperty("chrome", QStringLiteral("plain"));
    FocusRing::showOn(m_field, this);
    m_field->setFont(Theme::font(12));
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(placeholder);
    m_clear->setToolTip(QStringLiteral("Clear search"));
    m_clear->hide();

    auto* layout = new QHBoxLayout(this);
    // The 1-pixel border narrows the contents; the padding of 8 is counted from the outside.
    layout->setContentsMargins(7, 0, 7, 0);
    layout->setSpacing(6);
    layout->addWidget(glass);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_clear);

    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); });
    connect(m_field, &QLineEdit::textEdited, this, &SearchBox::edited);
    connect(m_clear, &SymbolButton::clicked, this, [this] {
        m_field->clear();
        Q_EMIT edited(QString());
    });
}

bool SearchBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::FocusIn)
        Q_EMIT entered();
    // The focus event is only observed, not consumed, so the field still receives its focus.
    return QFrame::eventFilter(watched, event);
}

QString SearchBox::text() const
{
    return m_field->text();
}

void SearchBox::setText(const QString& text)
{
    // QLineEdit::setText does not emit textEdited, so edited() stays quiet. Equal text is left
    // untouched, which keeps the cursor and selection where they are.
    if (text != m_field->text())
        m_field->setText(text);
}

} // namespace nomira
