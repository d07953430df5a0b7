/*
 * Builds six settings panes: the user's details, which modules are tabs, per-capability
 * permissions, the mail account with its keyring password, the local AI status, and the data store
 * with its erase action. Each pane writes edits straight into the profile through
 * AppState::updateProfile. It re-reads the profile in refresh() or rebuild() whenever the
 * ViewRefresh it creates on the state calls back. Small helpers at the top give the panes their
 * common spacing, wrapping notes, fixed-width row labels and field fonts.
 */
#include "main/SettingsPanes.h"

#include "model/AppState.h"
#include "services/SecureStore.h"
#include "services/localai/Engine.h"
#include "services/mail/MailAddress.h"
#include "setup/EngineStatusView.h"
#include "theme/Card.h"
#include "theme/FieldText.h"
#include "theme/GhostButton.h"
#include "theme/Icons.h"
#include "theme/InspectorRows.h"
#include "theme/PermissionPicker.h"
#include "theme/PrimaryButton.h"
#include "theme/Switch.h"
#include "theme/Tag.h"
#include "theme/Theme.h"
#include "theme/ViewRefresh.h"
#include "util/TypedInput.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace nomira {

namespace {

// Ports are shown and read without a group separator ("9993", never "9,993").
QLocale portLocale()
{
    QLocale locale;
    // Both display (refresh) and parsing (readNumber in the port bindings) use this locale, so the
    // text round-trips: 9993 is written and read as "9993".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QLabel* note(const QString& text, qreal size, Theme::Tone tone, QWidget* parent)
{
    QLabel* label = Theme::label(text, size, QFont::Normal, tone, parent);
    // Notes wrap by default; callers that need one line turn this off again.
    label->setWordWrap(true);
    return label;
}

QVBoxLayout* paneLayout(QWidget* pane)
{
    auto* layout = new QVBoxLayout(pane);
    // Panes sit flush in their container with 16 pixels between cards.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    return layout;
}

Card* cardWithSpacing(int spacing, QWidget* parent)
{
    auto* card = new Card(parent);
    card->contentLayout()->setSpacing(spacing);
    return card;
}

QLabel* rowLabel(const QString& text, QWidget* parent)
{
    QLabel* label = note(text, 12, Theme::Tone::muted, parent);
    // Kept on one line at a fixed 84 pixels, so the fields on stacked rows start in one column.
    label->setWordWrap(false);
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

// The stored mail password, as the pane understands it: present when the item holds valid UTF-8.
bool passwordPresent()
{
    // Only whether text came back matters; the secret itself is discarded here.
    return SecureStore::secretText(SecureStore::mailPasswordAccount).has_value();
}

} // namespace

// --- You ---------------------------------------------------------------------------------------------------

SettingsYouPane::SettingsYouPane(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    QVBoxLayout* layout = paneLayout(this);
    Card* card = cardWithSpacing(10, this);
    layout->addWidget(card);
    m_name = new TextRow(QStringLiteral("First name"), false, card);
    m_name->setObjectName(QStringLiteral("userName"));
    m_currency = new TextRow(QStringLiteral("Currency"), false, card);
    m_currency->setObjectName(QStringLiteral("currency"));
    card->contentLayout()->addWidget(m_name);
    card->contentLayout()->addWidget(m_currency);
    card->contentLayout()->addWidget(note(
        QStringLiteral("Your business, in your words. Nomira uses this everywhere she judges or writes."), 12,
        Theme::Tone::muted, card));
    m_business = new QPlainTextEdit(card);
    m_business->setObjectName(QStringLiteral("business"));
    m_business->setAccessibleName(QStringLiteral("Your business"));
    // Tab moves to the next field instead of typing a tab character into the text.
    m_business->setTabChangesFocus(true);
    m_business->setFont(Theme::font(12.5));
    m_business->setMinimumHeight(110);
    m_business->setProperty("bordered", true);
    card->contentLayout()->addWidget(m_business);

    // Each row writes only its own profile field, on every edit.
    connect(m_name, &TextRow::edited, this,
            [this](const QString& text) { m_state->updateProfile([&](Profile& p) { p.userName = text; }); });
    connect(m_currency, &TextRow::edited, this,
            [this](const QString& text) { m_state->updateProfile([&](Profile& p) { p.currency = text; }); });
    connect(m_business, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_business->toPlainText();
        // textChanged also fires when refresh() puts the stored text back. Comparing first keeps
        // that from writing the same value into the profile again.
        if (text != m_state->profile().business)
            m_state->updateProfile([&](Profile& p) { p.business = text; });
    });
    new ViewRefresh(m_state, this, [this] { refresh(); });
    // Fills the fields once now; ViewRefresh repeats this on later state changes.
    refresh();
}

void SettingsYouPane::refresh()
{
    const Profile& profile = m_state->profile();
    showStoredText(m_name, profile.userName);
    showStoredText(m_currency, profile.currency);
    showStoredText(m_business, profile.business);
}

// --- Modules -----------------------------------------------------------------------------------------------

SettingsModulesPane::SettingsModulesPane(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    QVBoxLayout* layout = paneLayout(this);
    Card* card = cardWithSpacing(8, this);
    layout->addWidget(card);
    card->contentLayout()->addWidget(
        note(QStringLiteral("Check what shows up as a tab."), 12, Theme::Tone::muted, card));
    // One row per module that may be switched on or off, each with icon, title, an optional tag
    // and a switch.
    for (Module module : Modules::selectable()) {
        const ModuleInfo& info = Modules::info(module);
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel(card);
        icon->setPixmap(Icons::pixmap(info.icon, 14, Theme::text(), devicePixelRatioF()));
        row->addWidget(icon);
        auto* title = note(info.title, 13, Theme::Tone::text, card);
        title->setWordWrap(false);
        row->addWidget(title);
        // Modules that need an online service are marked with a warning-toned tag.
        if (info.needsOnline)
            row->addWidget(new Tag(QStringLiteral("needs service"), Theme::warn(), card));
        row->addStretch(1);
        auto* toggle = new Switch(card);
        // refresh() finds each switch by this name built from Modules::rawValue, so info.id and
        // the raw value must give the same text.
        toggle->setObjectName(QStringLiteral("module-") + info.id);
        toggle->setAccessibleName(info.title);
        // toggled, not clicked: assistive technology's toggle action flips the state without a click.
        connect(toggle, &QCheckBox::toggled, this, [this, module](bool on) {
            const auto& enabled = m_state->profile().enabledModules;
            // Returns when the switch already agrees with the profile, as when refresh() sets it.
            // This way toggle runs only when the two disagree.
            if (on == (std::find(enabled.begin(), enabled.end(), module) != enabled.end()))
                return;
            m_state->toggle(module);
            // When the switched module is the selected one, the selection moves to home.
            if (m_state->selected() == module)
                m_state->setSelected(Module::home);
        });
        row->addWidget(toggle);
        card->contentLayout()->addLayout(row);
    }
    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

void SettingsModulesPane::refresh()
{
    const auto& enabled = m_state->profile().enabledModules;
    for (Module module : Modules::selectable()) {
        auto* toggle = findChild<QCheckBox*>(QStringLiteral("module-") + Modules::rawValue(module));
        // setChecked fires toggled, which the guard in the handler turns into no change to the
        // profile.
        toggle->setChecked(std::find(enabled.begin(), enabled.end(), module) != enabled.end());
    }
}

// --- Permissions -------------------------------------------------------------------------------------------

SettingsPermissionsPane::SettingsPermissionsPane(AppState* state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    QVBoxLayout* layout = paneLayout(this);
    layout->addWidget(
        note(QStringLiteral("For each action: Off, Nomira doesn't look. Ask me, she prepares and you "
                            "approve. Free, she acts alone."),
             12, Theme::Tone::muted, this));
    // A layout of its own, so rebuild() can empty it without removing the explanatory note above
    // it.
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(16);
    layout->addLayout(m_cards);
    new ViewRefresh(m_state, this, [this] { rebuild(); });
    rebuild();
}

void SettingsPermissionsPane::rebuild()
{
    // Built once; only the modules listed here get a warning note on their card.
    static const QHash<Module, QString> notes = {
        {Module::scheduler,
         QStringLiteral("The booking page is hosted online so it works while your computer sleeps.")},
        {Module::calls, QStringLiteral("The video relay only ever sees encrypted data.")},
        {Module::massmail, QStringLiteral("Sends go through your own sending account.")},
        {Module::acquisition, QStringLiteral("Searches go through your own Apollo account.")}};

    // Pickers keep their own state; only a change of the listed modules rebuilds them.
    QStringList wanted;
    // Only modules shown as tabs that have at least one capability get a card, in tab order.
    for (Module module : m_state->tabs()) {
        if (!Modules::info(module).capabilities.isEmpty())
            wanted << Modules::rawValue(module);
    }
    // With the same list and as many cards as ids, the existing pickers stay, along with any state
    // they hold.
    if (wanted == m_shownModules && m_cards->count() == wanted.size())
        return;
    m_shownModules = wanted;
    // Takes from the front until the layout is empty, deleting each card widget and its layout
    // item.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& id : wanted) {
        // The ids came from rawValue just above, so converting back gives the module again.
        const ModuleInfo& info = Modules::info(*Modules::fromRawValue(id));
        Card* card = cardWithSpacing(10, this);
        card->setObjectName(QStringLiteral("permissions-") + id);
        auto* heading = new QHBoxLayout;
        auto* icon = new QLabel(card);
        icon->setPixmap(Icons::pixmap(info.icon, 14, Theme::text(), devicePixelRatioF()));
        heading->addWidget(icon);
        QLabel* title = note(info.title, 13, Theme::Tone::text, card);
        title->setFont(Theme::font(13, QFont::DemiBold));
        heading->addWidget(title, 1);
        card->contentLayout()->addLayout(heading);
        // Modules outside the notes table get no warning line.
        if (notes.contains(info.module))
            card->contentLayout()->addWidget(note(notes.value(info.module), 11.5, Theme::Tone::warn, card));
        for (const Capability& capability : info.capabilities) {
            // Each picker starts at the stored level; the capability is copied into the handler,
            // which stores whatever level is picked.
            auto* picker = new PermissionPicker(capability, m_state->permission(capability), card);
            picker->setObjectName(QStringLiteral("picker-") + capability.id);
            connect(picker, &PermissionPicker::levelPicked, this,
                    [this, capability](Permission level) { m_state->setPermission(capability, level); });
            card->contentLayout()->addWidget(picker);
        }
        m_cards->addWidget(card);
    }
}

// --- Mail account ------------------------------------------------------------------------------------------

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
    // Text is set in refresh(), since it depends on whether a password is stored.
    m_guided = new PrimaryButton(QString(), connection);
    m_guided->setObjectName(QStringLiteral("guidedSetup"));
    connect(m_guided, &PrimaryButton::clicked, this, &SettingsMailPane::guidedSetupRequested);
    connection->contentLayout()->addWidget(m_guided, 0, Qt::AlignLeft);
    layout->addWidget(connection);

    auto* advanced = new QLabel(QStringLiteral("ADVANCED"), this);
    advanced->setFont(Theme::capsFont(11, QFont::DemiBold, 0.6));
    Theme::setTone(advanced, Theme::Tone::faint);
    layout->addWidget(advanced);

    Card* account = cardWithSpacing(10, this);
    // Adds each text row to the account card in call order, so the rows appear in the order of the
    // calls below.
    const auto field = [&](const QString& label, const char* name) {
        auto* f = new TextRow(label, false, account);
        f->setObjectName(QString::fromLatin1(name));
        account->contentLayout()->addWidget(f);
        return f;
    };
    // Builds a labelled row holding a 70-pixel port field and an optional hint, and returns the
    // field for binding.
    const auto portRow = [&](const QString& label, const char* name, const QString& hint) {
        auto* row = new QHBoxLayout;
        row->addWidget(rowLabel(label, account));
        QLineEdit* port = inlineField(account);
        port->setObjectName(QString::fromLatin1(name));
        port->setAccessibleName(label);
        port->setFixedWidth(70);
        row->addWidget(port);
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
    // The typed password is masked.
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("App-specific password"));
    passwordRow->addWidget(m_password, 1);
    // Label and enabled state are set in refresh().
    m_savePassword = new GhostButton(QString(), QString(), Theme::text(), account);
    m_savePassword->setObjectName(QStringLiteral("savePassword"));
    passwordRow->addWidget(m_savePassword);
    account->contentLayout()->addLayout(passwordRow);
    m_passwordStatus = note(QString(), 11.5, Theme::Tone::muted, account);
    m_passwordStatus->setObjectName(QStringLiteral("passwordStatus"));
    account->contentLayout()->addWidget(m_passwordStatus);
    m_passwordError = note(QString(), 11.5, Theme::Tone::bad, account);
    m_passwordError->setObjectName(QStringLiteral("passwordError"));
    // Hidden until a save to the keyring fails.
    m_passwordError->hide();
    account->contentLayout()->addWidget(m_passwordError);
    layout->addWidget(account);

    // Takes a pointer to a string member, so one lambda binds each of the four text fields to its
    // own profile field.
    const auto bind = [this](TextRow* f, QString MailAccount::*member) {
        connect(f, &TextRow::edited, this, [this, member](const QString& text) {
            m_state->updateProfile([&](Profile& p) { p.mail.*member = text; });
        });
    };
    // Every keystroke in the address stores it; servers and username still at the guess follow it.
    connect(m_address, &TextRow::edited, this, [this](const QString& text) {
        m_state->updateProfile([&](Profile& p) { changeAddress(p.mail, text); });
    });
    bind(m_displayName, &MailAccount::displayName);
    bind(m_imapHost, &MailAccount::imapHost);
    bind(m_smtpHost, &MailAccount::smtpHost);
    bind(m_username, &MailAccount::username);
    const auto bindPort = [this](QLineEdit* f, qint64 MailAccount::*member) {
        connect(f, &QLineEdit::textEdited, this, [this, member](const QString& text) {
            // Only whole numbers from 0 to 65535 are stored. Text such as "99.5", "-1" or "70000"
            // leaves the stored port as it was while the field keeps what was typed.
            const auto typed = readNumber(text, portLocale());
            if (!typed || *typed != std::trunc(*typed) || *typed < 0 || *typed > 65535)
                return;
            const auto port = static_cast<qint64>(*typed);
            m_state->updateProfile([&](Profile& p) { p.mail.*member = port; });
        });
        // When editing ends, refresh() puts the stored port back, replacing any rejected text.
        connect(f, &QLineEdit::editingFinished, this, &SettingsMailPane::refresh);
    };
    bindPort(m_imapPort, &MailAccount::imapPort);
    bindPort(m_smtpPort, &MailAccount::smtpPort);
    // Save stays disabled while the password field is empty.
    connect(m_password, &QLineEdit::textChanged, this,
            [this] { m_savePassword->setEnabled(!m_password->text().isEmpty()); });
    connect(m_savePassword, &GhostButton::clicked, this, &SettingsMailPane::savePassword);

    // A sync failure or its clearing updates the pane even when no other view refresh happens.
    connect(m_state, &AppState::mailErrorChanged, this, &SettingsMailPane::refresh);
    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

void SettingsMailPane::refresh()
{
    const MailAccount& mail = m_state->profile().mail;
    // The keyring is queried on every refresh, so the pane follows a password stored or removed
    // from any place.
    const bool present = passwordPresent();
    m_status->setText(present ? QStringLiteral("Connected: ") + mail.email
                              : QStringLiteral("No mailbox connected."));
    m_syncError->setText(m_state->mailError().value_or(QString()));
    // The sync error is shown only when a password is stored, even if an error is still recorded.
    m_syncError->setVisible(present && m_state->mailError().has_value());
    m_guided->setText(present ? QStringLiteral("Reconnect step by step")
                              : QStringLiteral("Set up step by step"));
    m_guided->setAccessibleName(m_guided->text());
    // The button's text length changes between the two labels, so its layout size is asked for
    // again.
    m_guided->updateGeometry();
    m_savePassword->setText(present ? QStringLiteral("Replace") : QStringLiteral("Save"));
    m_savePassword->setAccessibleName(m_savePassword->text());
    // Re-evaluated here because savePassword() may have just cleared the field.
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
    // Ports are formatted with the same separator-free locale used to read them.
    showStoredText(m_imapPort, portLocale().toString(mail.imapPort));
    showStoredText(m_smtpPort, portLocale().toString(mail.smtpPort));
}

void SettingsMailPane::savePassword()
{
    // A password the keyring refused stays in the field, and the pane says so.
    const bool stored =
        SecureStore::keychainSet(m_password->text().toUtf8(), SecureStore::mailPasswordAccount);
    m_passwordError->setVisible(!stored);
    if (stored) {
        // The field is cleared only after the keyring accepted the password.
        m_password->clear();
        // Every view reads again, this pane included; the sync with the new password replaces the last
        // sync's failure (a refused login) with its own outcome, wherever the window stands.
        m_state->refreshViews();
        m_state->syncMail();
    } else {
        m_passwordError->setText(
            QStringLiteral("The password could not be saved in the system keyring. Unlock the "
                           "keyring and try again."));
    }
    // Runs on both outcomes, so the status text and the Save or Replace label follow what the
    // keyring now holds.
    refresh();
}

// --- Local AI ----------------------------------------------------------------------------------------------

SettingsAIPane::SettingsAIPane(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    QVBoxLayout* layout = paneLayout(this);
    Card* engine = cardWithSpacing(10, this);
    // The engine's own status view fills the first card.
    engine->contentLayout()->addWidget(new EngineStatusView(m_state, &m_state->engine(), engine));
    layout->addWidget(engine);

    Card* model = cardWithSpacing(8, this);
    model->contentLayout()->addWidget(new ValueRow(QStringLiteral("Model"), QStringLiteral("nomira"), model));
    m_fallback = new ValueRow(QStringLiteral("Fallback"), QString(), model);
    m_fallback->setObjectName(QStringLiteral("fallback"));
    model->contentLayout()->addWidget(m_fallback);
    model->contentLayout()->addWidget(
        note(QStringLiteral("Nothing Nomira reads or writes leaves this computer."), 12, Theme::Tone::muted,
             model));
    layout->addWidget(model);

    // A change in AI availability updates the fallback row directly.
    connect(m_state, &AppState::aiOnlineChanged, this, &SettingsAIPane::refresh);
    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

void SettingsAIPane::refresh()
{
    // A fallback is named only when AI is available while the built-in engine is not ready. In
    // that case the value shows the fixed local server address used; otherwise it reads "none
    // needed".
    const bool viaOllama = m_state->aiOnline() && !m_state->engine().state().is(EngineState::Kind::ready);
    m_fallback->setValue(viaOllama ? QStringLiteral("Ollama at 127.0.0.1:11434")
                                   : QStringLiteral("none needed"));
}

// --- Your data ---------------------------------------------------------------------------------------------

SettingsDataPane::SettingsDataPane(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    QVBoxLayout* layout = paneLayout(this);
    Card* card = cardWithSpacing(10, this);
    // Shows the store directory's path as SecureStore reports it.
    card->contentLayout()->addWidget(new ValueRow(QStringLiteral("Store"), SecureStore::directory(), card));
    card->contentLayout()->addWidget(
        note(QStringLiteral("One encrypted file. The key is in your system keyring. "
                            "Delete both with one click:"),
             12, Theme::Tone::muted, card));
    auto* erase = new GhostButton(QStringLiteral("Erase everything, files and keys"), QStringLiteral("trash"),
                                  Theme::bad(), card);
    erase->setObjectName(QStringLiteral("erase"));
    connect(erase, &GhostButton::clicked, this, &SettingsDataPane::confirmErase);
    card->contentLayout()->addWidget(erase, 0, Qt::AlignLeft);
    m_leftOver = note(QString(), 12, Theme::Tone::bad, card);
    m_leftOver->setObjectName(QStringLiteral("eraseLeftOver"));
    // Hidden until an erase leaves something behind.
    m_leftOver->hide();
    card->contentLayout()->addWidget(m_leftOver);
    layout->addWidget(card);
}

void SettingsDataPane::confirmErase()
{
    // Created on the heap because open() returns at once; WA_DeleteOnClose frees the box when it
    // closes.
    auto* box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Erase all of Nomira's data on this computer?"),
        QStringLiteral("Erase all of Nomira's data on this computer?"), QMessageBox::Cancel, window());
    box->setObjectName(QStringLiteral("eraseConfirmation"));
    box->setInformativeText(
        QStringLiteral("Profile, clients, invoices, synced emails, permissions and passwords. "
                       "This cannot be undone."));
    QPushButton* confirm = box->addButton(QStringLiteral("Erase everything"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmErase"));
    // Return never erases: Cancel is the default and the erase button is never taken for one.
    confirm->setAutoDefault(false);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modal to the settings window only; the confirm handler runs later, when the button is
    // clicked.
    box->setWindowModality(Qt::WindowModal);
    connect(confirm, &QPushButton::clicked, this, [this] {
        const SecureStore::EraseResult result = m_state->eraseEverything();
        // When everything is gone, the pane only emits erased() and shows nothing further.
        if (result.complete()) {
            Q_EMIT erased();
            return;
        }
        // Lists what is left. For example, a kept folder alone gives "Some data could not be
        // removed: the folder <path>.", and both parts are joined with " and ".
        QStringList left;
        if (!result.folderRemoved)
            left << QStringLiteral("the folder %1").arg(SecureStore::directory());
        if (!result.secretsRemoved)
            left << QStringLiteral("passwords in the system keyring");
        m_leftOver->setText(
            QStringLiteral("Some data could not be removed: %1.").arg(left.join(QStringLiteral(" and "))));
        m_leftOver->show();
    });
    box->open();
}

} // namespace nomira
