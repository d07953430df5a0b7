/*
 * Draws a mock booking page on a white rounded sheet and rebuilds its changing parts from the
 * profile at every refresh. The title, owner and address labels are created once and only get new
 * text. The length chips and the day columns are cleared with clearLayout and built again, so
 * their number follows the settings. Day columns come from BookingSchedule::previewDays for the
 * current time and the default locale.
 */
#include "modules/booking/BookingPreview.h"

#include "model/AppState.h"
#include "modules/ModuleWidgets.h"
#include "modules/ServiceLinks.h"
#include "modules/booking/BookingSchedule.h"
#include "util/Clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nomira {

namespace {

// Text on the white sheet: black at the given opacity.
QLabel* sheetLabel(const QString& text, const QFont& font, int alphaPercent)
{
    // The opacity is a percentage scaled to 0–255 with integer division: 60 gives 153 and 40 gives
    // 102.
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    Theme::setTextColor(label, QColor(0, 0, 0, alphaPercent * 255 / 100));
    return label;
}

} // namespace

BookingPreview::BookingPreview(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    Theme::setSurface(this, {Qt::white, QColor(), 14});
    setMaximumWidth(640);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(14);
    m_title = sheetLabel(QString(), Theme::font(24, QFont::Bold), 100);
    m_title->setWordWrap(true);
    m_owner = sheetLabel(QString(), Theme::font(13), 60);
    m_chips = new QHBoxLayout;
    m_days = new QHBoxLayout;
    m_days->setSpacing(8);
    m_address = sheetLabel(QString(), Theme::monoFont(11), 40);
    m_address->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(m_owner);
    column->addLayout(m_chips);
    column->addLayout(m_days);
    column->addWidget(m_address);
    nameParts({{m_title, "previewTitle"}, {m_owner, "previewOwner"}, {m_address, "previewAddress"}});
    refresh();
}

void BookingPreview::refresh()
{
    const Profile& profile = m_state->profile();
    const BookingSettings& booking = profile.booking;
    m_title->setText(booking.title);
    m_owner->setText(QStringLiteral("with ") + profile.userName);

    clearLayout(m_chips);
    // Length chips follow booking.durations in its stored order, each on a 20% accent tint; the
    // stretch added after them keeps them packed to the left.
    for (qint64 minutes : booking.durations) {
        QLabel* chip = sheetLabel(QString::number(minutes) + QStringLiteral(" min"),
                                  Theme::font(12, QFont::DemiBold), 100);
        QColor tint = Theme::accent();
        tint.setAlphaF(0.2f);
        Theme::setSurface(chip, {tint, QColor(), 14, 12, 7});
        chip->setObjectName(QStringLiteral("previewLength"));
        m_chips->addWidget(chip);
    }
    m_chips->addStretch(1);

    clearLayout(m_days);
    // Clock::now() is read at each refresh, so the five columns move forward only when a refresh
    // runs after the local date has changed.
    for (const BookingSchedule::Day& day : BookingSchedule::previewDays(booking, Clock::now(), QLocale())) {
        auto* dayColumn = new QVBoxLayout;
        dayColumn->setSpacing(6);
        dayColumn->addWidget(sheetLabel(day.weekday, Theme::font(11), 50), 0, Qt::AlignHCenter);
        dayColumn->addWidget(
            sheetLabel(QString::number(day.dayOfMonth), Theme::font(16, QFont::DemiBold), 100), 0,
            Qt::AlignHCenter);
        // previewDays cuts each day to at most three slots; a day with none shows only its weekday
        // and date.
        for (const QString& slot : day.slots) {
            QLabel* chip = sheetLabel(slot, Theme::font(11), 100);
            Theme::setSurface(chip, {QColor::fromRgbF(0, 0, 0, 0.05f), QColor(), 6, 0, 5});
            chip->setAlignment(Qt::AlignCenter);
            dayColumn->addWidget(chip);
        }
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("previewDay"));
        // The holder takes the column layout, and with it the labels added to it, so each day sits
        // in m_days as a single widget.
        holder->setLayout(dayColumn);
        dayColumn->setContentsMargins(0, 0, 0, 0);
        // Top-aligned, so a day without slots keeps its weekday and date in line with the others.
        m_days->addWidget(holder, 1, Qt::AlignTop);
    }

    // An empty slug shows "your-name" in the address; the base URL, the "b" segment and the slug
    // are combined by ServiceLinks::shown.
    m_address->setText(
        ServiceLinks::shown(m_state->settings().account.baseUrl, QStringLiteral("b"),
                            booking.slug.isEmpty() ? QStringLiteral("your-name") : booking.slug));
}

} // namespace nomira
