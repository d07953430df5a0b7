/*
 * Collects an account key, hands it to the booking operations for one check, shows the check's
 * text, and offers Done once that text begins with a check mark. The constructor builds a header
 * and a body and wires edits, Paste, Test and Done to refresh(), paste(), test() and finish().
 * refresh() derives every control's shown state from m_testing, m_result and the field text, so
 * each change to those is followed by a refresh() call. test() suspends while the check runs, and
 * the dialog can be closed and deleted in that time.
 */
#include "setup/ServiceKeySheet.h"

#include "model/AppState.h"
#include "operations/BookingOperations.h"
#include "operations/Operations.h"
#include "setup/SetupWidgets.h"
#include "theme/Divider.h"
#include "theme/GhostButton.h"
#include "theme/PrimaryButton.h"
#include "theme/Theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>

namespace nomira {

ServiceKeySheet::ServiceKeySheet(AppState* state, QWidget* parent) : QDialog(parent), m_state(state)
{
    setWindowModality(Qt::WindowModal);
    // The dialog is deleted once closed, so code that runs after a wait or after accept() checks a
    // QPointer before touching members.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(560, 320);
    setWindowTitle(QStringLiteral("Connect account"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::bg());
    setPalette(background);

    auto* title = Theme::label(QStringLiteral("Connect account"), 15, QFont::DemiBold, Theme::Tone::text);
    auto* close = new GhostButton(QStringLiteral("Close"), QString(), Theme::text(), this);
    close->setObjectName(QStringLiteral("sheetClose"));
    connect(close, &GhostButton::clicked, this, &QDialog::reject);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->addWidget(SetupWidgets::wordmark(15, this));
    header->addSpacing(10);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(close);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 16, 20, 20);
    body->setSpacing(10);
    body->addWidget(SetupWidgets::textLine(
        QStringLiteral("Your booking page is published through Nomira's web service. Paste the key of your "
                       "account with it; Nomira tests it once and keeps it in your keyring."),
        12.5, Theme::Tone::muted, this));
    auto* keyRow = new QHBoxLayout;
    m_key = SetupWidgets::inputField(QStringLiteral("Account key"), "serviceKey", this);
    // Password echo keeps the pasted key off the screen.
    m_key->setEchoMode(QLineEdit::Password);
    auto* pasteButton =
        new GhostButton(QStringLiteral("Paste"), QStringLiteral("doc.on.clipboard"), Theme::text(), this);
    keyRow->addWidget(m_key, 1);
    keyRow->addWidget(pasteButton);
    keyRow->addStretch(0);
    body->addLayout(keyRow);
    m_resultLine = SetupWidgets::textLine(QString(), 12.5, Theme::Tone::text, this);
    m_resultLine->setObjectName(QStringLiteral("result"));
    body->addWidget(m_resultLine);
    m_testButton = SetupWidgets::primaryButton(QStringLiteral("Test key"), "test", this);
    m_doneButton = SetupWidgets::primaryButton(QStringLiteral("Done"), "done", this);
    SetupWidgets::addButtonRow(body, {m_testButton, m_doneButton});
    body->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(new Divider(Qt::Horizontal, this));
    layout->addLayout(body, 1);

    // Each edit re-runs refresh(), which keeps Test disabled while the field is empty.
    connect(m_key, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(pasteButton, &QAbstractButton::clicked, this, [this] { paste(); });
    connect(m_testButton, &QAbstractButton::clicked, this, [this] { test(); });
    connect(m_doneButton, &QAbstractButton::clicked, this, [this] { finish(); });
    // The first refresh hides the still empty result line and Done, and disables Test for the
    // empty field.
    refresh();
}

void ServiceKeySheet::paste()
{
    // Only clipboard text is taken; trimmed() drops surrounding whitespace, line breaks included,
    // that a copied key often carries.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasText())
        m_key->setText(data->text().trimmed());
}

QCoro::Task<> ServiceKeySheet::test()
{
    // A second call while a check runs returns at once; the button is also disabled then, so this
    // covers calls made directly.
    if (m_testing)
        co_return;
    // The guard turns null if the dialog is deleted during the co_await, so after resuming no
    // member is touched unless the dialog still exists.
    QPointer<ServiceKeySheet> self(this);
    m_testing = true;
    // Clearing the earlier result hides the result line and Done while the new check runs.
    m_result.reset();
    refresh();
    QCoro::Task<CredentialCheck> testing = m_state->operations().booking().connectServiceKey(m_key->text());
    const CredentialCheck check = co_await std::move(testing);
    if (!self)
        co_return;
    // The check's text alone decides the outcome: one starting with the check mark shows Done and
    // the good tone.
    m_result = check.text;
    m_testing = false;
    refresh();
}

void ServiceKeySheet::finish()
{
    // The pointer is held in a guard before accept(), so the notice is sent only if the AppState
    // object still exists after the dialog closes.
    QPointer<AppState> state(m_state);
    accept();
    if (state)
        state->notify(QStringLiteral("Account connected."));
}

void ServiceKeySheet::refresh()
{
    m_resultLine->setVisible(m_result.has_value());
    if (m_result)
        SetupWidgets::showResult(m_resultLine, *m_result);
    // updateGeometry() lets the layout resize the button when its text width changes.
    m_testButton->setText(m_testing ? QStringLiteral("Testing…") : QStringLiteral("Test key"));
    m_testButton->updateGeometry();
    m_testButton->setDisabled(m_testing || m_key->text().isEmpty());
    // Done uses the same first-character test as showResult(), so it appears exactly when the line
    // is in the good tone.
    m_doneButton->setVisible(m_result && m_result->startsWith(u'✓'));
}

} // namespace nomira
