/*
 * Runs a three-row guided flow for connecting a search key. Each StepRow opens or closes from
 * m_step, and refresh recomputes every row and button after any change. Buttons move m_step
 * through setStep, and the key row's Next stays disabled while the field is empty. test is a
 * coroutine that passes the typed key to the acquisition operations, keeps the returned text as
 * the result and moves to step 4 when the check is accepted; finish emits done for the host before
 * posting a notice.
 */
#include "setup/ApolloSetupFlow.h"

#include "model/AppState.h"
#include "operations/AcquisitionOperations.h"
#include "operations/Operations.h"
#include "setup/SetupWidgets.h"
#include "setup/StepRow.h"
#include "theme/GhostButton.h"
#include "theme/PrimaryButton.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>

namespace nomira {

const QUrl
    ApolloSetupFlow::apiSettingsPage(QStringLiteral("https://app.apollo.io/#/settings/integrations/api"));

ApolloSetupFlow::ApolloSetupFlow(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    // flowColumn returns the column layout; its parent widget, inner, parents every step's content
    // and row.
    QVBoxLayout* column = SetupWidgets::flowColumn(
        this, QStringLiteral(
                  "Nomira searches Apollo with your own account, so your credits and your data stay yours."));
    QWidget* inner = column->parentWidget();
    const QString openTitle = QStringLiteral("Open your Apollo API page");
    const QString keyTitle = QStringLiteral("Paste the key");

    // Step 1: open the API page.
    QVBoxLayout* openLayout = nullptr;
    QWidget* openContent = SetupWidgets::stepContent(inner, &openLayout);
    openLayout->addWidget(SetupWidgets::textLine(
        QStringLiteral("Sign in to Apollo, go to Settings → Integrations → API, and click "
                       "\"Create new key\". Name it \"Nomira\"."),
        12.5, Theme::Tone::muted, openContent));
    auto* openPage = new GhostButton(QStringLiteral("Open Apollo API settings"),
                                     QStringLiteral("arrow.up.right.square"), Theme::accent(), openContent);
    m_openNext = SetupWidgets::primaryButton(QStringLiteral("Next"), "next", openContent);
    SetupWidgets::addButtonRow(openLayout, {openPage, m_openNext});
    connect(openPage, &QAbstractButton::clicked, this, [] { QDesktopServices::openUrl(apiSettingsPage); });
    connect(m_openNext, &QAbstractButton::clicked, this, [this] { setStep(2); });

    // Step 2: paste the key.
    QVBoxLayout* keyLayout = nullptr;
    QWidget* keyContent = SetupWidgets::stepContent(inner, &keyLayout);
    QHBoxLayout* keyRow = SetupWidgets::addRow(keyLayout);
    m_key = SetupWidgets::inputField(QStringLiteral("Apollo API key"), "apolloKey", keyContent);
    // Password echo keeps the key off the screen while it is pasted or typed.
    m_key->setEchoMode(QLineEdit::Password);
    auto* pasteButton = new GhostButton(QStringLiteral("Paste"), QStringLiteral("doc.on.clipboard"),
                                        Theme::text(), keyContent);
    keyRow->addWidget(m_key, 1);
    keyRow->addWidget(pasteButton);
    keyRow->addStretch(0);
    m_keyNext = SetupWidgets::primaryButton(QStringLiteral("Next"), "next", keyContent);
    auto* keyBack = SetupWidgets::backButton(openTitle, keyContent);
    SetupWidgets::addButtonRow(keyLayout, {m_keyNext, keyBack});
    connect(m_key, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(pasteButton, &QAbstractButton::clicked, this, [this] { paste(); });
    connect(m_keyNext, &QAbstractButton::clicked, this, [this] { setStep(3); });
    connect(keyBack, &QAbstractButton::clicked, this, [this] { setStep(1); });

    // Step 3: test and finish.
    QVBoxLayout* testLayout = nullptr;
    QWidget* testContent = SetupWidgets::stepContent(inner, &testLayout);
    m_resultLine = SetupWidgets::textLine(QString(), 12.5, Theme::Tone::text, testContent);
    m_resultLine->setObjectName(QStringLiteral("result"));
    testLayout->addWidget(m_resultLine);
    m_testButton = SetupWidgets::primaryButton(QStringLiteral("Test key"), "test", testContent);
    m_doneButton = SetupWidgets::primaryButton(QStringLiteral("Done"), "done", testContent);
    auto* testBack = SetupWidgets::backButton(keyTitle, testContent);
    SetupWidgets::addButtonRow(testLayout, {m_testButton, m_doneButton, testBack});
    connect(m_testButton, &QAbstractButton::clicked, this, [this] { test(); });
    connect(m_doneButton, &QAbstractButton::clicked, this, [this] { finish(); });
    connect(testBack, &QAbstractButton::clicked, this, [this] { setStep(2); });

    // The rows are built after their contents so each row wraps one; m_rows[n - 1] is step n.
    m_rows[0] = new StepRow(1, openTitle, openContent, inner);
    m_rows[1] = new StepRow(2, keyTitle, keyContent, inner);
    m_rows[2] = new StepRow(3, QStringLiteral("Test and finish"), testContent, inner);
    for (StepRow* row : m_rows)
        column->addWidget(row);
    column->addStretch(1);

    refresh();
}

StepRow* ApolloSetupFlow::row(int n) const
{
    // n is 1-based: row(1) is m_rows[0].
    return m_rows[n - 1];
}

void ApolloSetupFlow::setStep(int step)
{
    m_step = step;
    refresh();
}

void ApolloSetupFlow::paste()
{
    // Without clipboard data or text nothing changes.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    // Trimmed so whitespace or a line break copied with the key is dropped; setText fires
    // textChanged, which runs refresh.
    m_key->setText(data->text().trimmed());
}

QCoro::Task<> ApolloSetupFlow::test()
{
    // Taken before the await, since the widget can be deleted while the check runs; after it
    // nothing touches members unless the pointer is still set.
    QPointer<ApolloSetupFlow> self(this);
    m_testing = true;
    // Clearing the result hides the old line while the new test runs.
    m_result.reset();
    refresh();
    // An accepted key is kept even when the flow has gone meanwhile.
    QCoro::Task<CredentialCheck> testing =
        m_state->operations().acquisition().connectApolloKey(m_key->text());
    const CredentialCheck check = co_await std::move(testing);
    if (!self)
        co_return;
    m_result = check.text;
    // Only an accepted check moves to step 4; a rejected one stays on step 3 with its text shown.
    if (check.accepted)
        m_step = 4;
    m_testing = false;
    refresh();
}

void ApolloSetupFlow::finish()
{
    // Copied before the emit: the host may delete this flow in reaction to done, after which
    // m_state could not be read.
    QPointer<AppState> state(m_state);
    Q_EMIT done();
    if (state)
        state->notify(QStringLiteral("Apollo connected."));
}

void ApolloSetupFlow::refresh()
{
    // The focused widget before any change, passed to keepFocusInStep below.
    QWidget* had = QApplication::focusWidget();
    for (int n = 1; n <= 3; ++n) {
        // After a success the last row stays open, so its result line and Done remain in view.
        const int shownStep = qMin(m_step, 3);
        m_rows[n - 1]->setState(StepRow::stateFor(n, n == 3 ? shownStep : m_step));
    }
    m_keyNext->setDisabled(m_key->text().isEmpty());
    m_resultLine->setVisible(m_result.has_value());
    if (m_result)
        SetupWidgets::showResult(m_resultLine, *m_result);
    m_testButton->setText(m_testing ? QStringLiteral("Testing…") : QStringLiteral("Test key"));
    m_testButton->updateGeometry();
    m_testButton->setDisabled(m_testing);
    m_doneButton->setVisible(accepted());
    SetupWidgets::keepFocusInStep(this, had, currentStep(), forward());
}

bool ApolloSetupFlow::accepted() const
{
    // Goes by the result text, not by m_step: any result that begins with the check mark counts.
    return m_result && m_result->startsWith(u'✓');
}

void ApolloSetupFlow::focusCurrentStep()
{
    SetupWidgets::focusStep(currentStep(), forward());
}

QWidget* ApolloSetupFlow::currentStep() const
{
    // Step 4 maps to the third row, like step 3.
    return m_rows[qMin(m_step, 3) - 1]->content();
}

QWidget* ApolloSetupFlow::forward() const
{
    // Never the link to the service's page: it opens the browser.
    QWidget* const forward[] = {m_openNext, m_keyNext, accepted() ? m_doneButton : m_testButton};
    // At step 3 this is the test button until a result is accepted, then Done.
    return forward[qMin(m_step, 3) - 1];
}

} // namespace nomira
