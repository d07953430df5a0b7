/*
 * Maps each setup kind to its stored text and its sheet title, and builds the dialog that hosts
 * one guided setup. The constructor paints the theme background, lays out a header row (wordmark,
 * title, Close) above a divider, then places the kind's flow below it. Close rejects the dialog
 * and the flow's done signal accepts it, so both end the sheet through QDialog's own close path.
 */
#include "setup/GuidedSetupSheet.h"

#include "setup/ApolloSetupFlow.h"
#include "setup/MailSetupFlow.h"
#include "setup/SetupWidgets.h"
#include "theme/Divider.h"
#include "theme/GhostButton.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nomira {

namespace SetupKinds {

QString rawValue(SetupKind kind)
{
    return kind == SetupKind::mail ? QStringLiteral("mail") : QStringLiteral("apollo");
}

// Matching is case-sensitive, so "Mail" or " mail" gives nullopt.
std::optional<SetupKind> fromRawValue(QStringView raw)
{
    if (raw == u"mail")
        return SetupKind::mail;
    if (raw == u"apollo")
        return SetupKind::apollo;
    return std::nullopt;
}

QString title(SetupKind kind)
{
    return kind == SetupKind::mail ? QStringLiteral("Connect your email") : QStringLiteral("Connect Apollo");
}

} // namespace SetupKinds

GuidedSetupSheet::GuidedSetupSheet(SetupKind kind, AppState* state, QWidget* parent)
    : QDialog(parent), m_kind(kind)
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(720, 560);
    setWindowTitle(SetupKinds::title(kind));
    // Autofill makes the dialog paint its own Window colour, the theme background, instead of
    // showing through to the parent.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::bg());
    setPalette(background);

    auto* title = new QLabel(SetupKinds::title(kind), this);
    title->setFont(Theme::font(15, QFont::DemiBold));
    title->setObjectName(QStringLiteral("sheetTitle"));

    auto* close = new GhostButton(QStringLiteral("Close"), QString(), Theme::text(), this);
    close->setObjectName(QStringLiteral("sheetClose"));
    // Escape also rejects a QDialog, so Close and Escape end the sheet the same way.
    connect(close, &GhostButton::clicked, this, &QDialog::reject);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->addWidget(SetupWidgets::wordmark(15, this));
    header->addSpacing(10);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(close);

    // Each branch connects done while the concrete flow type is still known, because m_flow keeps
    // only a QWidget pointer.
    if (kind == SetupKind::mail) {
        auto* flow = new MailSetupFlow(state, this);
        connect(flow, &MailSetupFlow::done, this, &QDialog::accept);
        // The sheet opens with the keyboard in the flow, not on the header's Close.
        flow->focusCurrentStep();
        m_flow = flow;
    } else {
        auto* flow = new ApolloSetupFlow(state, this);
        connect(flow, &ApolloSetupFlow::done, this, &QDialog::accept);
        flow->focusCurrentStep();
        m_flow = flow;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(new Divider(Qt::Horizontal, this));
    // Stretch 1 gives the flow all the height left under the header in the fixed 560-pixel sheet.
    layout->addWidget(m_flow, 1);
}

} // namespace nomira
