/*
 * Builds the four step rows of the mail setup and drives them from a few flags: the current step,
 * the lookup's result or failure, and the test's result. Every user action changes those flags and
 * then calls refresh(), which alone sets each row's state, each label's text and visibility, and
 * each button's enablement, and keeps focus within the open step. The lookup and the test are
 * coroutines that call the mail operations, use a QPointer to notice if the widget died while they
 * waited, and write their outcome back before refreshing. Finishing emits done first, then
 * notifies and starts a sync if the app state still exists.
 */
#include "setup/MailSetupFlow.h"

#include "model/AppState.h"
#include "operations/MailOperations.h"
#include "operations/Operations.h"
#include "services/mail/MailAddress.h"
#include "setup/SetupWidgets.h"
#include "setup/StepRow.h"
#include "theme/GhostButton.h"
#include "theme/PrimaryButton.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace nomira {

namespace {

// Shown in the password step whenever no lookup result supplies the provider's own hint.
const QString defaultHint =
    QStringLiteral("Use your normal mail password. If your provider uses two-factor sign-in, "
                   "create an app password in its security settings.");

} // namespace

MailSetupFlow::MailSetupFlow(AppState* state, QWidget* parent, SetupWidgets::FlowFit fit)
    : QWidget(parent), m_state(state)
{
    // The column's parent widget becomes the parent of every step's content and of the StepRows
    // built below.
    QVBoxLayout* column = SetupWidgets::flowColumn(
        this,
        QStringLiteral("Four steps. Nomira finds the server settings, opens the page where your password "
                       "lives, and tests everything. You only paste."),
        fit);
    QWidget* inner = column->parentWidget();
    // The titles also label the Back buttons: each step's Back names the step it returns to.
    const QString titles[] = {QStringLiteral("Your email address"),
                              QStringLiteral("Find the server settings"),
                              QStringLiteral("Get an app password"), QStringLiteral("Test and finish")};

    // Row 1: the address.
    QVBoxLayout* addressLayout = nullptr;
    QWidget* addressContent = SetupWidgets::stepContent(inner, &addressLayout);
    m_email = SetupWidgets::inputField(QStringLiteral("you@example.com"), "email", addressContent);
    m_email->setAccessibleName(QStringLiteral("Your email address"));
    addressLayout->addWidget(m_email);
    // Its visibility and text are set in refresh, which shows it only once the text holds an "@".
    m_addressProblem =
        SetupWidgets::textLine(QStringLiteral("Type one address without spaces, like you@example.com."), 12,
                               Theme::Tone::bad, addressContent);
    m_addressProblem->setObjectName(QStringLiteral("addressProblem"));
    addressLayout->addWidget(m_addressProblem);
    m_addressNext = SetupWidgets::primaryButton(QStringLiteral("Next"), "next", addressContent);
    SetupWidgets::addRow(addressLayout)->addWidget(m_addressNext, 0, Qt::AlignLeft);
    // Each keystroke reruns refresh, which rechecks the address and enables or disables Next.
    connect(m_email, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_addressNext, &QAbstractButton::clicked, this, &MailSetupFlow::confirmAddress);
    // Enter confirms only while Next is enabled, so Enter on an address that does not pass does
    // nothing.
    connect(m_email, &QLineEdit::returnPressed, this, [this] {
        if (m_addressNext->isEnabled())
            confirmAddress();
    });

    // Row 2: the server settings.
    QVBoxLayout* serversLayout = nullptr;
    QWidget* serversContent = SetupWidgets::stepContent(inner, &serversLayout);
    m_foundLine = SetupWidgets::textLine(QString(), 12.5, Theme::Tone::good, serversContent);
    m_foundLine->setObjectName(QStringLiteral("found"));
    m_failedLine = SetupWidgets::textLine(QString(), 12.5, Theme::Tone::warn, serversContent);
    m_failedLine->setObjectName(QStringLiteral("lookupFailed"));
    // The consent text wraps beside its box; a click on the text toggles the box as a box label would.
    m_consentRow = new QWidget(serversContent);
    m_consent = new QCheckBox(m_consentRow);
    m_consent->setObjectName(QStringLiteral("consent"));
    m_consentText = SetupWidgets::textLine(QString(), 12.5, Theme::Tone::text, m_consentRow);
    m_consentText->setObjectName(QStringLiteral("consentText"));
    m_consentText->installEventFilter(this);
    auto* consentLayout = new QHBoxLayout(m_consentRow);
    consentLayout->setContentsMargins(0, 0, 0, 0);
    consentLayout->addWidget(m_consent, 0, Qt::AlignTop);
    consentLayout->addWidget(m_consentText, 1);
    serversLayout->addWidget(m_foundLine);
    serversLayout->addWidget(m_failedLine);
    serversLayout->addWidget(m_consentRow);
    m_lookUp = SetupWidgets::primaryButton(QStringLiteral("Look it up"), "lookUp", serversContent);
    m_serversNext = SetupWidgets::primaryButton(QStringLiteral("Next"), "next", serversContent);
    auto* serversBack = SetupWidgets::backButton(titles[0], serversContent);
    // Look it up and Next share one row; refresh shows only one of them, depending on whether a
    // lookup has answered.
    SetupWidgets::addButtonRow(serversLayout, {m_lookUp, m_serversNext, serversBack});
    connect(m_consent, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(m_lookUp, &QAbstractButton::clicked, this, [this] { lookup(); });
    connect(m_serversNext, &QAbstractButton::clicked, this, [this] { setStep(Step::password); });
    connect(serversBack, &QAbstractButton::clicked, this, [this] { setStep(Step::address); });

    // Row 3: the app password.
    QVBoxLayout* passwordLayout = nullptr;
    QWidget* passwordContent = SetupWidgets::stepContent(inner, &passwordLayout);
    m_hint = SetupWidgets::textLine(QString(), 12.5, Theme::Tone::muted, passwordContent);
    m_hint->setObjectName(QStringLiteral("hint"));
    passwordLayout->addWidget(m_hint);
    m_openPage = new GhostButton(QStringLiteral("Open the page"), QStringLiteral("arrow.up.right.square"),
                                 Theme::accent(), passwordContent);
    m_openPage->setObjectName(QStringLiteral("openPage"));
    auto* pasteButton = new GhostButton(QStringLiteral("Paste from clipboard"),
                                        QStringLiteral("doc.on.clipboard"), Theme::text(), passwordContent);
    pasteButton->setObjectName(QStringLiteral("paste"));
    SetupWidgets::addButtonRow(passwordLayout, {m_openPage, pasteButton}, 8);
    m_password = SetupWidgets::inputField(QStringLiteral("Password"), "password", passwordContent);
    m_password->setEchoMode(QLineEdit::Password);
    passwordLayout->addWidget(m_password);
    passwordLayout->addWidget(SetupWidgets::textLine(
        QStringLiteral(
            "Stored in your system keyring. Nomira never sends it anywhere except to your mail provider."),
        11, Theme::Tone::faint, passwordContent));
    m_passwordNext = SetupWidgets::primaryButton(QStringLiteral("Next"), "next", passwordContent);
    auto* passwordBack = SetupWidgets::backButton(titles[1], passwordContent);
    SetupWidgets::addButtonRow(passwordLayout, {m_passwordNext, passwordBack});
    // Does nothing unless the lookup found a page; refresh also hides the button in that case.
    connect(m_openPage, &QAbstractButton::clicked, this, [this] {
        if (m_found && m_found->appPasswordURL)
            QDesktopServices::openUrl(*m_found->appPasswordURL);
    });
    connect(pasteButton, &QAbstractButton::clicked, this, &MailSetupFlow::paste);
    connect(m_password, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_passwordNext, &QAbstractButton::clicked, this, [this] { setStep(Step::test); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        if (m_passwordNext->isEnabled())
            setStep(Step::test);
    });
    connect(passwordBack, &QAbstractButton::clicked, this, [this] { setStep(Step::servers); });

    // Row 4: the test.
    QVBoxLayout* testLayout = nullptr;
    QWidget* testContent = SetupWidgets::stepContent(inner, &testLayout);
    m_resultLine = SetupWidgets::textLine(QString(), 12.5, Theme::Tone::text, testContent);
    m_resultLine->setObjectName(QStringLiteral("result"));
    testLayout->addWidget(m_resultLine);
    m_guessedLine = SetupWidgets::textLine(QString(), 12, Theme::Tone::muted, testContent);
    m_guessedLine->setObjectName(QStringLiteral("guessedServers"));
    testLayout->addWidget(m_guessedLine);
    m_testButton = SetupWidgets::primaryButton(QStringLiteral("Test connection"), "test", testContent);
    m_doneButton = SetupWidgets::primaryButton(QStringLiteral("Done"), "done", testContent);
    auto* testBack = SetupWidgets::backButton(titles[2], testContent);
    SetupWidgets::addButtonRow(testLayout, {m_testButton, m_doneButton, testBack});
    connect(m_testButton, &QAbstractButton::clicked, this, [this] { test(); });
    connect(m_doneButton, &QAbstractButton::clicked, this, &MailSetupFlow::finish);
    connect(testBack, &QAbstractButton::clicked, this, [this] { setStep(Step::password); });

    // StepRow numbers run 1 to 4 while m_rows is indexed 0 to 3; row() and refresh convert between
    // the two.
    QWidget* contents[] = {addressContent, serversContent, passwordContent, testContent};
    for (int n = 0; n < 4; ++n)
        m_rows[n] = new StepRow(n + 1, titles[n], contents[n], inner);
    for (StepRow* row : m_rows)
        column->addWidget(row);
    column->addStretch(1);

    // A second run starts from the address already saved.
    m_email->setText(m_state->profile().mail.email);
    // Runs once so that rows, labels and buttons match the prefilled address before the flow is
    // first shown.
    refresh();
}

StepRow* MailSetupFlow::row(int n) const
{
    // n is 1-based, as in step(); 0 or anything above 4 reads outside m_rows.
    return m_rows[n - 1];
}

QString MailSetupFlow::address() const
{
    return SetupWidgets::horizontallyTrimmed(m_email->text());
}

QString MailSetupFlow::domain() const
{
    const QStringList pieces = address().split(u'@', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

bool MailSetupFlow::eventFilter(QObject* watched, QEvent* event)
{
    // Only a button release on the consent text toggles the box; returning true keeps the label
    // from handling that event as well.
    if (watched == m_consentText && event->type() == QEvent::MouseButtonRelease) {
        m_consent->toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MailSetupFlow::setStep(Step step)
{
    m_step = step;
    refresh();
}

void MailSetupFlow::confirmAddress()
{
    const QString email = address();
    // The same check that enables Next, repeated because both the click and Enter arrive here.
    if (!isPlainAddress(email))
        return;
    // The address is saved through the mail operations before the servers step opens.
    m_state->operations().mail().changeMailAddress(email);
    setStep(Step::servers);
}

QCoro::Task<> MailSetupFlow::lookup()
{
    // Taken before the await: if the flow is destroyed while the lookup runs, self becomes null
    // and the result is not applied to the widget.
    QPointer<MailSetupFlow> self(this);
    // While true, Look it up reads "Looking…" and stays disabled until the answer arrives.
    m_looking = true;
    refresh();
    // What is found is kept for the address that was looked up, even when the flow has gone meanwhile.
    QCoro::Task<std::optional<Autoconfig::Result>> lookup =
        m_state->operations().mail().lookUpMailServers(address());
    const std::optional<Autoconfig::Result> result = co_await std::move(lookup);
    if (!self)
        co_return;
    m_found = result;
    // An empty result counts as a failure; refresh then hides the consent and shows the
    // guessed-servers line instead.
    m_lookupFailed = !result;
    m_looking = false;
    refresh();
}

void MailSetupFlow::paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    QString text = data->text();
    // App passwords are often shown in space-separated groups.
    text.remove(u' ');
    // Spaces are removed before trimming, so "abcd efgh" pastes as "abcdefgh"; other whitespace is
    // removed only at the ends.
    m_password->setText(text.trimmed());
}

QCoro::Task<> MailSetupFlow::test()
{
    QPointer<MailSetupFlow> self(this);
    m_testing = true;
    // Clears the previous outcome so the result line and Done stay hidden while the new test runs.
    m_testResult.reset();
    m_connected = false;
    refresh();
    // The password that was tested is kept even when the flow has gone meanwhile.
    QCoro::Task<CredentialCheck> testing = m_state->operations().mail().testMailPassword(m_password->text());
    const CredentialCheck check = co_await std::move(testing);
    if (!self)
        co_return;
    m_testResult = check.text;
    m_connected = check.accepted;
    // Only a success moves the flow to connected; a failure leaves it on the test step with the
    // result shown.
    if (check.accepted)
        m_step = Step::connected;
    m_testing = false;
    refresh();
}

void MailSetupFlow::finish()
{
    QPointer<AppState> state(m_state);
    // done is emitted before anything else, and the host may delete the flow in response, so the
    // app state is reached through a local QPointer, never through a member.
    Q_EMIT done();
    if (!state)
        return;
    state->notify(QStringLiteral("Mail connected."));
    state->operations().mail().syncMail();
}

void MailSetupFlow::refresh()
{
    // Remembered so keepFocusInStep knows where focus was before rows open or close.
    QWidget* had = QApplication::focusWidget();
    // After a successful test the last row stays open with its result line and Done.
    const Step openRow = std::min(m_step, Step::test);
    for (int n = 1; n <= 4; ++n)
        m_rows[n - 1]->setState(StepRow::stateFor(n, int(n == 4 ? openRow : m_step)));

    const bool plainAddress = isPlainAddress(address());
    m_addressNext->setDisabled(!plainAddress);
    // Said once the text has its "@", not at the first letter typed.
    m_addressProblem->setVisible(!plainAddress && address().contains(u'@'));
    // When the address holds characters outside printable ASCII, the message switches, and the
    // text from revealHidden fills in at %1.
    m_addressProblem->setText(
        isPrintableAscii(address())
            ? QStringLiteral("Type one address without spaces, like you@example.com.")
            : QStringLiteral("Type the address in plain letters, digits and punctuation: it holds hidden or "
                             "non-ASCII characters (%1).")
                  .arg(revealHidden(address())));

    const QString domainText = domain();
    m_foundLine->setVisible(m_found.has_value());
    if (m_found) {
        m_foundLine->setText(m_found->provider + QStringLiteral(": ") + m_found->imapHost +
                             QStringLiteral(" and ") + m_found->smtpHost + QStringLiteral(". Saved."));
    }
    // Shown only while no result exists and the lookup failed; its text is rebuilt on every
    // refresh from the current domain.
    m_failedLine->setVisible(!m_found && m_lookupFailed);
    m_failedLine->setText(
        QStringLiteral("Couldn't find settings for that domain automatically. Nomira guessed imap.") +
        domainText + QStringLiteral(" and smtp.") + domainText +
        QStringLiteral("; you can correct them later in Settings."));
    // The consent row is shown only until a lookup has answered, whether it found settings or
    // failed.
    m_consentRow->setVisible(!m_found && !m_lookupFailed);
    m_consentText->setText(
        QStringLiteral("Allow Nomira to look up ") + domainText +
        QStringLiteral(" in Mozilla's public mail-settings database. Only the domain name is "
                       "sent, never your address."));
    m_consent->setAccessibleName(m_consentText->text());
    const bool lookedUp = m_found || m_lookupFailed;
    m_lookUp->setVisible(!lookedUp);
    m_lookUp->setText(m_looking ? QStringLiteral("Looking…") : QStringLiteral("Look it up"));
    // Needs the box checked and no lookup running, which also keeps a second lookup from starting
    // while one is in flight.
    m_lookUp->setDisabled(!m_consent->isChecked() || m_looking);
    m_serversNext->setVisible(lookedUp);

    // The provider's hint replaces the default once settings are found; a failed lookup keeps the
    // default.
    m_hint->setText(m_found ? m_found->appPasswordHint : defaultHint);
    m_openPage->setVisible(m_found && m_found->appPasswordURL);
    // Only an empty password blocks Next; text made only of spaces still passes.
    m_passwordNext->setDisabled(m_password->text().isEmpty());

    m_resultLine->setVisible(m_testResult.has_value());
    if (m_testResult)
        SetupWidgets::showResult(m_resultLine, *m_testResult);
    // A failed test over guessed servers says where the guess can be put right.
    const MailAccount& account = m_state->profile().mail;
    // Shown only when the servers were guessed, a test has answered, and it failed; the hosts come
    // from the saved profile, not from the lookup.
    m_guessedLine->setVisible(m_lookupFailed && m_testResult && !m_connected);
    m_guessedLine->setText(
        QStringLiteral("Nomira guessed the servers from your address: ") + account.imapHost +
        QStringLiteral(" and ") + account.smtpHost +
        QStringLiteral(". If your provider uses others, enter them in Settings (the gear at "
                       "the top right), under Mail account; you can go on without mail "
                       "until then."));
    m_testButton->setText(m_testing ? QStringLiteral("Connecting…") : QStringLiteral("Test connection"));
    m_testButton->setDisabled(m_testing);
    // Done appears only after a successful test, which is also the only path to connected.
    m_doneButton->setVisible(m_connected);
    // Runs last, after every visibility change, because the buttons it may focus can just have
    // been shown or hidden.
    SetupWidgets::keepFocusInStep(this, had, currentStep(), forward());
}

void MailSetupFlow::focusCurrentStep()
{
    SetupWidgets::focusStep(currentStep(), forward());
}

QWidget* MailSetupFlow::currentStep() const
{
    // std::min maps connected to test, so step 5 reads index 3, the last row, instead of reading
    // past m_rows.
    return m_rows[int(std::min(m_step, Step::test)) - 1]->content();
}

QWidget* MailSetupFlow::forward() const
{
    // Never "Open the page" nor "Paste from clipboard" of the password step: they act.
    switch (std::min(m_step, Step::test)) {
    case Step::address:
        return m_addressNext;
    case Step::servers:
        // Before a lookup answers, moving on means looking up; after it has answered, it means
        // Next.
        return m_found || m_lookupFailed ? m_serversNext : m_lookUp;
    case Step::password:
        return m_passwordNext;
    default:
        // The test step: Done once connected, else Test connection.
        return m_connected ? m_doneButton : m_testButton;
    }
}

} // namespace nomira
