/*
 * Builds the booking card's widgets once and, in refresh, sets their text, tone and visibility
 * from three sources: the profile, whether a service key is stored, and the booking operations'
 * publishing state and account error. The page counts as published only when a key is stored and
 * the profile's flag is set, so without a key the link stays hidden even if the flag is still
 * true. Publish clicks go to the operations object and connect clicks open the credential sheet.
 * The operations' change signals call refresh again, which rereads everything instead of patching
 * single parts.
 */
#include "modules/booking/BookingCard.h"

#include "model/AppState.h"
#include "modules/ModuleWidgets.h"
#include "operations/BookingOperations.h"
#include "services/Account.h"
#include "services/SecureStore.h"
#include "setup/ServiceKeySheet.h"
#include "theme/GhostButton.h"
#include "theme/Icons.h"
#include "theme/PrimaryButton.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nomira {

namespace {
// Turns on word wrap and returns the same label, so a label can be wrapped inside the
// constructor's initializer list.
QLabel* wrapping(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}
} // namespace

BookingCard::BookingCard(AppState* state, BookingOperations* booking, QWidget* parent)
    : QWidget(parent), m_state(state), m_booking(booking), m_statusIcon(new QLabel),
      m_status(Theme::label(QString(), 12, QFont::DemiBold, Theme::Tone::warn)),
      m_explanation(wrapping(Theme::label(
          QStringLiteral("Your booking page is served by Nomira's web service, so clients can book while "
                         "your computer sleeps. Publishing it needs an account with that service."),
          11.5, QFont::Normal, Theme::Tone::muted))),
      m_link(wrapping(new QLabel)), m_publish(new PrimaryButton(QStringLiteral("Publish page"))),
      m_error(wrapping(Theme::label(QString(), 11.5, QFont::Normal, Theme::Tone::bad))),
      m_connect(new GhostButton(QStringLiteral("Connect account"), QStringLiteral("key"), Theme::accent())),
      m_footer(wrapping(Theme::label(QStringLiteral("Bookings land in your Calendar and Clients within five "
                                                    "minutes."),
                                     11, QFont::Normal, Theme::Tone::faint)))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    statusRow->addWidget(m_statusIcon);
    statusRow->addWidget(m_status, 1);
    column->addLayout(statusRow);
    m_link->setFont(Theme::monoFont(11));
    m_link->setTextFormat(Qt::PlainText);
    m_link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_link->setWordWrap(true);
    Theme::setTone(m_link, Theme::Tone::muted);
    column->addWidget(m_link);
    column->addWidget(m_explanation);
    column->addWidget(m_publish, 0, Qt::AlignLeft);
    column->addWidget(m_error);
    column->addWidget(m_connect, 0, Qt::AlignLeft);
    column->addWidget(m_footer);
    nameParts({{m_status, "bookingStatus"},
               {m_explanation, "bookingExplanation"},
               {m_link, "bookingLink"},
               {m_publish, "publishButton"},
               {m_error, "bookingError"},
               {m_connect, "connectButton"}});

    // The click only starts the publish through the operations object; the card redraws when
    // publishingBookingPageChanged or accountErrorChanged fire.
    connect(m_publish, &PrimaryButton::clicked, this, [this] { m_booking->publishBookingPage(); });
    connect(m_connect, &GhostButton::clicked, this, &BookingCard::connectAccount);
    connect(m_booking, &BookingOperations::publishingBookingPageChanged, this, &BookingCard::refresh);
    connect(m_booking, &BookingOperations::accountErrorChanged, this, &BookingCard::refresh);
    refresh();
}

void BookingCard::connectAccount()
{
    // The sheet is parented to the window instead of the card and is opened without waiting for
    // it; the card keeps no pointer to it.
    auto* sheet = new ServiceKeySheet(m_state, window());
    sheet->open();
}

void BookingCard::refresh()
{
    const Profile& profile = m_state->profile();
    // The remembered presence: a redraw never asks the keyring, which could prompt.
    const bool connected = SecureStore::secretStored(SecureStore::serviceKeyAccount);
    const bool published = connected && profile.bookingPublished;

    // Worked cases: no key gives the key symbol, the warn tone and "Needs your account" whatever
    // the profile flag says; a key without the flag gives the cloud and "Not published yet"; a key
    // with the flag gives the filled check, the good tone and "Published".
    QString symbol = QStringLiteral("key");
    Theme::Tone tone = Theme::Tone::warn;
    QString status = QStringLiteral("Needs your account");
    if (connected) {
        symbol = published ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("cloud");
        tone = published ? Theme::Tone::good : Theme::Tone::warn;
        status = published ? QStringLiteral("Published") : QStringLiteral("Not published yet");
    }
    m_statusIcon->setPixmap(Icons::pixmap(symbol, Theme::symbolSize(12), Theme::color(tone)));
    m_status->setText(status);
    Theme::setTone(m_status, tone);

    // The explanation shows only while no key is stored; the link shows only once published,
    // because an unpublished state yields an empty URL and an empty URL hides the label.
    m_explanation->setVisible(!connected);
    const QUrl link = published
                          ? Account::bookingPageURL(m_state->settings().account.baseUrl, profile.booking.slug)
                          : QUrl();
    m_link->setVisible(!link.isEmpty());
    m_link->setText(link.toString(QUrl::FullyEncoded));
    m_publish->setVisible(connected);
    m_publish->setText(published ? QStringLiteral("Update page") : QStringLiteral("Publish page"));
    // The button switches between "Publish page" and "Update page", so its size hint is marked as
    // changed for the layout.
    m_publish->updateGeometry();
    // The slug is counted in code points, not UTF-16 units, so a slug needs three real characters
    // for the button to be enabled; the button is also disabled while a publish runs, so a second
    // click cannot start another one.
    m_publish->setDisabled(profile.booking.slug.toUcs4().size() < 3 || m_booking->publishingBookingPage());
    const auto& error = m_booking->accountError();
    // An account error shows only when a key is stored; without a key, the explanation and the
    // connect button take its place.
    m_error->setVisible(connected && error.has_value());
    m_error->setText(error.value_or(QString()));
    // After connecting, the connect button stays visible while accountKeyRefused reports true, so
    // another key can be entered.
    m_connect->setVisible(!connected || m_booking->accountKeyRefused());
    m_footer->setVisible(connected);
}

} // namespace nomira
