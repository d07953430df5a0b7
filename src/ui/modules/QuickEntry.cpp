/*
 * A 30-pixel-high rounded panel that lays out, in one row, the symbol, the field, Add and a
 * spinner that starts hidden. Add is enabled only while the field has text. Return and Add both
 * end in submit, which emits submitted only for a field that is not empty. setBusy swaps Add for
 * the spinner, and Return is ignored until it is cleared.
 */
#include "modules/QuickEntry.h"

#include "modules/BusySpinner.h"
#include "modules/TextButton.h"
#include "theme/FocusRing.h"
#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace nomira {

QuickEntry::QuickEntry(QWidget* parent)
    : QFrame(parent), m_field(new QLineEdit(this)),
      m_add(new TextButton(QStringLiteral("Add"), Theme::font(11.5, QFont::DemiBold), Theme::accent(), this)),
      m_spinner(new BusySpinner(12, this))
{
    // Fixed height, growing in width up to 520 pixels.
    setFixedHeight(30);
    setMaximumWidth(520);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* sparkles = new QLabel(this);
    // The symbol is rendered once, at the pixel ratio the widget has when it is made.
    sparkles->setPixmap(Icons::pixmap(QStringLiteral("sparkles"), Theme::symbolSize(12), Theme::accent(),
                                      devicePixelRatioF()));
    m_field->setProperty("chrome", QStringLiteral("plain"));
    FocusRing::showOn(m_field, this);
    m_field->setFont(Theme::font(12.5));
    m_field->setPlaceholderText(QStringLiteral("Type it: \"Lunch with Sam Thursday 12:30 at Nopa\""));
    m_field->setAccessibleName(QStringLiteral("New event in plain words"));
    m_add->setEnabled(false);
    m_spinner->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(6);
    layout->addWidget(sparkles);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_add);
    layout->addWidget(m_spinner);

    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_add->setEnabled(!text.isEmpty()); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        // Add is hidden while busy, so Return is the only way in that must be checked here.
        if (!m_busy)
            submit();
    });
    connect(m_add, &TextButton::clicked, this, &QuickEntry::submit);
}

QString QuickEntry::text() const
{
    return m_field->text();
}

void QuickEntry::setText(const QString& text)
{
    m_field->setText(text);
}

void QuickEntry::setBusy(bool busy)
{
    m_busy = busy;
    m_add->setVisible(!busy);
    m_spinner->setVisible(busy);
}

void QuickEntry::submit()
{
    // The text is checked again because Return reaches here with an empty field too.
    if (!m_field->text().isEmpty())
        Q_EMIT submitted();
}

void QuickEntry::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintSurface(painter, rect(), 8, Theme::panel(), true);
}

} // namespace nomira
