/*
 * Assembles the booking screen in three panes: the status card under a header at the side, the
 * preview in a scrolling centre, and the settings editor. refresh redraws card, preview and editor
 * in turn, and a ViewRefresh built with the state and a lambda that calls refresh drives it. The
 * three parts do not refresh one another, so an edit made in the editor reaches the preview and
 * the card only through this refresh.
 */
#include "modules/booking/BookingView.h"

#include "model/AppState.h"
#include "modules/ModuleWidgets.h"
#include "modules/booking/BookingCard.h"
#include "modules/booking/BookingEditor.h"
#include "modules/booking/BookingPreview.h"
#include "theme/PaneHeader.h"
#include "theme/ThreePane.h"
#include "theme/ViewRefresh.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nomira {

BookingView::BookingView(AppState* state, BookingOperations* booking, QWidget* parent)
    : QWidget(parent), m_state(state), m_card(new BookingCard(state, booking)),
      m_preview(new BookingPreview(state)), m_editor(new BookingEditor(state, booking))
{
    auto* side = new QWidget;
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(0);
    sideColumn->addWidget(new PaneHeader(QStringLiteral("Booking page")));
    sideColumn->addWidget(m_card);
    sideColumn->addStretch(1);

    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(24, 24, 24, 24);
    pageColumn->setSpacing(16);
    auto* caption = new QLabel(QStringLiteral("Preview"));
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(Theme::capsFont(11, QFont::DemiBold, 0.6));
    Theme::setTone(caption, Theme::Tone::faint);
    pageColumn->addWidget(caption);
    pageColumn->addWidget(m_preview);
    pageColumn->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the preview page is wrapped in paneScrollArea; the side column and the editor are
    // passed to ThreePane as they are, after the values 240 and 380.
    layout->addWidget(new ThreePane(240, 380, side, paneScrollArea(page, true), m_editor));

    // The ViewRefresh is created without a pointer kept to it; its callback always refreshes all
    // three parts together.
    new ViewRefresh(m_state, this, [this] { refresh(); });
}

void BookingView::refresh()
{
    m_card->refresh();
    m_preview->refresh();
    m_editor->refresh();
}

} // namespace nomira
