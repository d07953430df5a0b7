/*
 * Builds the locked screen: a lock symbol, a centred message and a Try again button, stacked
 * between two stretches so the group sits in the middle of the window. The button is connected
 * straight to AppState::openStore, so each click asks the state to open the store again; the view
 * keeps no state of its own.
 */
#include "main/LockedView.h"

#include "model/AppState.h"
#include "theme/Icons.h"
#include "theme/PrimaryButton.h"
#include "theme/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace nomira {

LockedView::LockedView(AppState* state, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lockedView"));
    auto* symbol = new QLabel(this);
    // Drawn at the widget's device pixel ratio so the symbol stays sharp on high-density screens.
    symbol->setPixmap(Icons::pixmap(QStringLiteral("lock.fill"), Theme::symbolSize(34), Theme::faint(),
                                    devicePixelRatioF()));
    QLabel* message =
        Theme::label(QStringLiteral("Nomira can't open your data while the system keyring is locked."), 17,
                     QFont::DemiBold, Theme::Tone::text, this);
    message->setObjectName(QStringLiteral("lockedMessage"));
    message->setAlignment(Qt::AlignCenter);
    auto* retry = new PrimaryButton(QStringLiteral("Try again"), this);
    retry->setObjectName(QStringLiteral("tryAgain"));
    connect(retry, &PrimaryButton::clicked, state, &AppState::openStore);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addStretch();
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    layout->addWidget(message, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace nomira
