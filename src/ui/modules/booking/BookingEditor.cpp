/*
 * Lays out the booking settings pane and keeps it in step with the profile's booking settings in
 * both directions. The title and slug fields write into the profile directly through updateProfile
 * at each edit. The weekday chips, the length chips and the three steppers report instead to the
 * booking operations object. Nothing here reads a value back after an edit; refresh later sets
 * every control from the profile again. It skips text fields whose text already matches, so a
 * field being typed in is not reset.
 */
#include "modules/booking/BookingEditor.h"

#include "model/AppState.h"
#include "modules/ModuleWidgets.h"
#include "modules/booking/BookingSchedule.h"
#include "modules/booking/ChoiceChip.h"
#include "modules/booking/Stepper.h"
#include "operations/BookingOperations.h"
#include "theme/InspectorRows.h"
#include "theme/PaneHeader.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace nomira {

namespace {

// Formats an hour for the steppers: 9 gives "9:00", and the end stepper's top value 24 gives
// "24:00"; minutesLabel likewise turns 45 into "45 min".
QString hourLabel(int hour)
{
    return QString::number(hour) + QStringLiteral(":00");
}

QString minutesLabel(int minutes)
{
    return QString::number(minutes) + QStringLiteral(" min");
}

} // namespace

// Start runs from 0 to 23 and end from 1 to 24 in one-hour steps; the buffer runs from 0 to 60
// minutes in steps of five. The steppers alone do not keep the end hour after the start hour.
BookingEditor::BookingEditor(AppState* state, BookingOperations* booking, QWidget* parent)
    : QWidget(parent), m_state(state), m_booking(booking),
      m_title(new TextRow(QStringLiteral("Title"), false)),
      m_slug(new TextRow(QStringLiteral("Link name"), false)),
      m_start(new Stepper(0, 23, 1, hourLabel, QStringLiteral("Start hour"))),
      m_end(new Stepper(1, 24, 1, hourLabel, QStringLiteral("End hour"))),
      m_buffer(new Stepper(0, 60, 5, minutesLabel, QStringLiteral("Buffer")))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PaneHeader(QStringLiteral("Settings")));

    auto* page = new InspectorSection(QStringLiteral("Page"));
    page->addRow(m_title);
    page->addRow(m_slug);
    column->addWidget(page);

    auto* availability = new InspectorSection(QStringLiteral("Availability"));
    auto* days = new QWidget;
    auto* dayRow = new QHBoxLayout(days);
    dayRow->setContentsMargins(0, 0, 0, 0);
    dayRow->setSpacing(4);
    // Chips follow the dayChoices order, Monday first, but each keeps its own day number, with
    // Sunday as 1; that number is what the toggle receives and what refresh looks for in
    // booking.weekdays.
    for (const auto& [number, name] : BookingSchedule::dayChoices()) {
        auto* chip = new ChoiceChip(name, ChoiceChip::Shape::tile);
        dayRow->addWidget(chip, 1);
        chip->setObjectName(QStringLiteral("weekday-%1").arg(number));
        m_weekdays.emplace_back(number, chip);
        connect(chip, &ChoiceChip::clicked, this,
                [this, day = number] { m_booking->toggleBookingWeekday(day); });
    }
    availability->addRow(days);

    auto* hours = new QWidget;
    auto* hourRow = new QHBoxLayout(hours);
    hourRow->setContentsMargins(0, 0, 0, 0);
    hourRow->setSpacing(14);
    hourRow->addWidget(m_start);
    hourRow->addWidget(m_end);
    hourRow->addStretch(1);
    availability->addRow(labelledRow(QStringLiteral("Hours"), hours));

    auto* lengths = new QWidget;
    auto* lengthRow = new QHBoxLayout(lengths);
    lengthRow->setContentsMargins(0, 0, 0, 0);
    lengthRow->setSpacing(6);
    for (qint64 minutes : BookingSchedule::lengthChoices()) {
        // Each length chip shows only the number and carries its unit in the accessible name, so
        // 30 is announced as "30 minutes".
        auto* chip = new ChoiceChip(QString::number(minutes), ChoiceChip::Shape::capsule);
        chip->setAccessibleName(QString::number(minutes) + QStringLiteral(" minutes"));
        lengthRow->addWidget(chip);
        chip->setObjectName(QStringLiteral("length-%1").arg(minutes));
        m_lengths.emplace_back(minutes, chip);
        connect(chip, &ChoiceChip::clicked, this,
                [this, minutes] { m_booking->toggleBookingLength(minutes); });
    }
    lengthRow->addStretch(1);
    availability->addRow(labelledRow(QStringLiteral("Lengths"), lengths));

    auto* buffer = new QWidget;
    auto* bufferRow = new QHBoxLayout(buffer);
    bufferRow->setContentsMargins(0, 0, 0, 0);
    bufferRow->addWidget(m_buffer);
    bufferRow->addStretch(1);
    availability->addRow(labelledRow(QStringLiteral("Buffer"), buffer));
    column->addWidget(availability);
    column->addStretch(1);

    nameParts({{m_title, "titleField"},
               {m_slug, "slugField"},
               {m_start, "startHour"},
               {m_end, "endHour"},
               {m_buffer, "buffer"}});
    // Title and slug edits bypass the operations object and change the profile directly; the only
    // length rule shown for the slug is the card's three-character check on its publish button.
    connect(m_title, &TextRow::edited, this, [this](const QString& text) {
        m_state->updateProfile([&](Profile& profile) { profile.booking.title = text; });
    });
    connect(m_slug, &TextRow::edited, this, [this](const QString& text) {
        m_state->updateProfile([&](Profile& profile) { profile.booking.slug = text; });
    });
    // Stepper edits are connected straight to the operations' setters, which receive the new
    // value.
    connect(m_start, &Stepper::edited, m_booking, &BookingOperations::setBookingStartHour);
    connect(m_end, &Stepper::edited, m_booking, &BookingOperations::setBookingEndHour);
    connect(m_buffer, &Stepper::edited, m_booking, &BookingOperations::setBookingBuffer);
    refresh();
}

// Puts a muted caption with a fixed width of 84 left of the content, which takes the remaining
// width, so every availability row starts its controls at the same edge.
QWidget* BookingEditor::labelledRow(const QString& label, QWidget* content)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel* caption = Theme::label(label, 12, QFont::Normal, Theme::Tone::muted);
    caption->setFixedWidth(84);
    layout->addWidget(caption);
    layout->addWidget(content, 1);
    return row;
}

void BookingEditor::refresh()
{
    const BookingSettings& booking = m_state->profile().booking;
    // Only fields whose text differs from the profile are set, so a field being edited, whose text
    // already matches, keeps its state; a field that did change is shown again from its start.
    for (const auto& [field, text] : {std::pair{m_title, booking.title}, std::pair{m_slug, booking.slug}}) {
        if (field->text() != text) {
            field->setText(text);
            showFromStart(field->editor());
        }
    }
    for (const auto& [number, chip] : m_weekdays)
        chip->setOn(std::ranges::find(booking.weekdays, number) != booking.weekdays.end());
    for (const auto& [minutes, chip] : m_lengths)
        chip->setOn(std::ranges::find(booking.durations, minutes) != booking.durations.end());
    // The stored values are narrowed to int for the steppers.
    m_start->setValue(int(booking.startHour));
    m_end->setValue(int(booking.endHour));
    m_buffer->setValue(int(booking.bufferMinutes));
}

} // namespace nomira
