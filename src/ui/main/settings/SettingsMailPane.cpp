/*
 * Lets the user see the mail connection, start the guided setup and edit the account by hand. The
 * constructor builds a connection card and an advanced card of text rows, port fields and a
 * password field, then binds each control: plain text rows write through updateProfile, while the
 * address, ports and password go through MailOperations. refresh redraws every control from the
 * profile, the stored-password check and the last mail error; it runs at construction, on
 * mailErrorChanged, through ViewRefresh and after each password save. Whether a password is stored
 * decides most wording: the status line, both button labels and the keyring note.
 */
#include "main/settings/SettingsMailPane.h"

#include "main/settings/SettingsLayout.h"
#include "model/AppState.h"
#include "operations/MailOperations.h"
#include "operations/Operations.h"
#include "services/SecureStore.h"
#include "theme/Card.h"
#include "theme/FieldText.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/NumberField.h"
#include "theme/PrimaryButton.h"
#include "theme/Theme.h"
#include "theme/ViewRefresh.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace nomira {

using SettingsLayout::cardWithSpacing;
using SettingsLayout::note;
using SettingsLayout::paneLayout;

namespace {

QString portText(double port, const QLocale& locale)
{
    // The qint64 cast drops any fraction, so 993.7 shows as "993"; the locale supplies the digits.
    return locale.toString(qint64(port));
}

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    QLabel* label = note(text, 12, Theme::Tone::muted, parent);
    label->setWordWrap(false);
    // A fixed, non-wrapping width so the port and password fields start at the same x on each row.
    label->setFixedWidth(84);
    return label;
}

// A field beside others on one row (a port, the password), drawn like the inspector rows' fields.
QLineEdit* inlineField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setFont(Theme::font(12));
    return field;
}

// The stored mail password, as the pane understands it: present when the item holds valid UTF-8. The
// remembered presence: a redraw never asks the keyring, which could prompt.
bool passwordPresent()
{
    return SecureStore::secretStored(SecureStore::mailPasswordAccount);
}

} // namespace

SettingsMailPane::SettingsMailPane(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    QVBoxLayout* layout = paneLayout(this);

    Card* connection = cardWithSpacing(10, this);
    m_status = note(QString(), 13, Theme::Tone::text, connection);
    m_status->setObjectName(QStringLiteral("mailStatus"));
    m_status->setFont(Theme::font(13, QFont::DemiBold));
    connection->contentLayout()->addWidget(m_status);
    // The last sync's failure (a refused login, say) stays under the status until a sync succeeds.
    m_syncError = note(QString(), 12, Theme::Tone::bad, connection);
    m_syncError->setObjectName(QStringLiteral("syncError"));
    connection->contentLayout()->addWidget(m_syncError);
    connection->contentLayout()->addWidget(
        note(QStringLiteral("Nomira finds the server settings, opens the page "
                            "where your app password lives, and tests the "
                            "connection. You only paste."),
             12, Theme::Tone::muted, connection));
    m_guided = new PrimaryButton(QString(), connection);
    m_guided->setObjectName(QStringLiteral("guidedSetup"));
    // The pane only forwards the request; the settings dialog opens the guided sheet and refreshes
    // this pane when it finishes.
    connect(m_guided, &PrimaryButton::clicked, this, &SettingsMailPane::guidedSetupRequested);
    connection->contentLayout()->addWidget(m_guided, 0, Qt::AlignLeft);
    layout->addWidget(connection);

    auto* advanced = new QLabel(QStringLiteral("ADVANCED"), this);
    advanced->setFont(Theme::capsFont(11, QFont::DemiBold, 0.6));
    Theme::setTone(advanced, Theme::Tone::faint);
    layout->addWidget(advanced);

    Card* account = cardWithSpacing(10, this);
    // Captures account by reference; it is only called within this constructor, while that local
    // pointer is alive.
    const auto field = [&](const QString& label, const char* name) {
        auto* f = new TextRow(label, false, account);
        f->setObjectName(QString::fromLatin1(name));
        account->contentLayout()->addWidget(f);
        return f;
    };
    const auto portRow = [&](const QString& label, const char* name, const QString& hint) {
        auto* row = new QHBoxLayout;
        row->addWidget(rowLabel(label, account));
        auto* port = new NumberField(&portText, account);
        port->setFont(Theme::font(12));
        // Ports are shown and read without a group separator ("9993", never "9,993").
        port->setNumberOptions(QLocale::OmitGroupSeparator);
        port->setObjectName(QString::fromLatin1(name));
        port->setAccessibleName(label);
        port->setFixedWidth(70);
        row->addWidget(port);
        // An empty hint adds no note, so the IMAP row holds only its label and field.
        if (!hint.isEmpty())
            row->addWidget(note(hint, 11, Theme::Tone::faint, account));
        row->addStretch(1);
        account->contentLayout()->addLayout(row);
        return port;
    };
    m_address = field(QStringLiteral("Address"), "address");
    m_displayName = field(QStringLiteral("Display name"), "displayName");
    m_imapHost = field(QStringLiteral("IMAP host"), "imapHost");
    m_imapPort = portRow(QStringLiteral("IMAP port"), "imapPort", QString());
    m_smtpHost = field(QStringLiteral("SMTP host"), "smtpHost");
    m_smtpPort = portRow(QStringLiteral("SMTP port"), "smtpPort", QStringLiteral("Use 465."));
    m_username = field(QStringLiteral("Username"), "username");

    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(rowLabel(QStringLiteral("Password"), account));
    m_password = inlineField(account);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setAccessibleName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("App-specific password"));
    passwordRow->addWidget(m_password, 1);
    // Its label, Save or Replace, is set in refresh once the keyring state is known.
    m_savePassword = new GhostButton(QString(), QString(), Theme::text(), account);
    m_savePassword->setObjectName(QStringLiteral("savePassword"));
    passwordRow->addWidget(m_savePassword);
    account->contentLayout()->addLayout(passwordRow);
    m_passwordStatus = note(QString(), 11.5, Theme::Tone::muted, account);
    m_passwordStatus->setObjectName(QStringLiteral("passwordStatus"));
    account->contentLayout()->addWidget(m_passwordStatus);
    m_passwordError = note(QString(), 11.5, Theme::Tone::bad, account);
    m_passwordError->setObjectName(QStringLiteral("passwordError"));
    m_passwordError->hide();
    account->contentLayout()->addWidget(m_passwordError);
    layout->addWidget(account);

    // A pointer to a MailAccount member lets one lambda bind each plain text row; typing in
    // Display name, for example, stores the text in the profile's mail.displayName at once.
    const auto bind = [this](TextRow* f, QString MailAccount::*member) {
        connect(f, &TextRow::edited, this, [this, member](const QString& text) {
            m_state->updateProfile([&](Profile& p) { p.mail.*member = text; });
        });
    };
    // Every keystroke in the address stores it; servers and username still at the guess follow it.
    connect(m_address, &TextRow::edited, &m_state->operations().mail(), &MailOperations::changeMailAddress);
    bind(m_displayName, &MailAccount::displayName);
    bind(m_imapHost, &MailAccount::imapHost);
    bind(m_smtpHost, &MailAccount::smtpHost);
    bind(m_username, &MailAccount::username);
    const auto bindPort = [this](NumberField* f, qint64 MailAccount::*member) {
        // The typed value is returned when setMailPort accepts it, and nullopt when it returns
        // false.
        f->setStore([this, member](double typed) -> std::optional<double> {
            if (m_state->operations().mail().setMailPort(member, typed))
                return typed;
            return std::nullopt;
        });
    };
    bindPort(m_imapPort, &MailAccount::imapPort);
    bindPort(m_smtpPort, &MailAccount::smtpPort);
    // Saving is enabled only while the field has text, so an empty password is never submitted.
    connect(m_password, &QLineEdit::textChanged, this,
            [this] { m_savePassword->setEnabled(!m_password->text().isEmpty()); });
    connect(m_savePassword, &GhostButton::clicked, this, &SettingsMailPane::savePassword);

    connect(&m_state->operations().mail(), &MailOperations::mailErrorChanged, this,
            &SettingsMailPane::refresh);
    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

void SettingsMailPane::refresh()
{
    const MailAccount& mail = m_state->profile().mail;
    // Read once per refresh and used for every present-dependent text below.
    const bool present = passwordPresent();
    m_status->setText(present ? QStringLiteral("Connected: ") + mail.email
                              : QStringLiteral("No mailbox connected."));
    // value_or gives the label empty text when there is no error.
    m_syncError->setText(m_state->operations().mail().mailError().value_or(QString()));
    // The sync error shows only while a password is stored; without one the status already says no
    // mailbox is connected.
    m_syncError->setVisible(present && m_state->operations().mail().mailError().has_value());
    m_guided->setText(present ? QStringLiteral("Reconnect step by step")
                              : QStringLiteral("Set up step by step"));
    m_guided->setAccessibleName(m_guided->text());
    // The button's width follows its label, which differs between the two states.
    m_guided->updateGeometry();
    m_savePassword->setText(present ? QStringLiteral("Replace") : QStringLiteral("Save"));
    m_savePassword->setAccessibleName(m_savePassword->text());
    // Repeats the textChanged rule so a refresh leaves the button matching whatever is still
    // typed.
    m_savePassword->setEnabled(!m_password->text().isEmpty());
    m_passwordStatus->setText(
        present ? QStringLiteral("Password present in the system keyring.")
                : QStringLiteral("No password stored. iCloud and Gmail need an app-specific "
                                 "password."));
    showStoredText(m_address, mail.email);
    showStoredText(m_displayName, mail.displayName);
    showStoredText(m_imapHost, mail.imapHost);
    showStoredText(m_smtpHost, mail.smtpHost);
    showStoredText(m_username, mail.username);
    // Ports are handed to the fields as doubles; through portText they display as whole numbers
    // again.
    m_imapPort->setValue(double(mail.imapPort));
    m_smtpPort->setValue(double(mail.smtpPort));
}

void SettingsMailPane::savePassword()
{
    // A password the keyring refused stays in the field, and the pane says so.
    const bool stored = m_state->operations().mail().replaceMailPassword(m_password->text());
    // Set before the branch so a successful save hides an error left by an earlier failure.
    m_passwordError->setVisible(!stored);
    if (stored) {
        // Clearing fires textChanged, which disables the save button again.
        m_password->clear();
    } else {
        m_passwordError->setText(
            QStringLiteral("The password could not be saved in the system keyring. Unlock the "
                           "keyring and try again."));
    }
    // Brings the status, the Save/Replace label and the keyring note in line with the new
    // password; refresh never touches m_passwordError, which keeps the state set above.
    refresh();
}

} // namespace nomira
