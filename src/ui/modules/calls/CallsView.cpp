/*
 * Shows the call rooms in a side list, a fixed explanation in the middle, and a stacked inspector
 * that switches between a placeholder and the room's editor. The selection is held only as
 * m_selectedId, and every action looks the room up again through a binding by that id, doing
 * nothing if it no longer resolves. refresh rebuilds the list and fills the inspector. It runs at
 * construction and through the ViewRefresh tied to the state. Adding, selecting and deleting all
 * end in refresh.
 */
#include "modules/calls/CallsView.h"

#include "model/AppState.h"
#include "modules/DesktopServices.h"
#include "modules/ModuleWidgets.h"
#include "modules/NewRecordFocus.h"
#include "modules/RecordSideList.h"
#include "modules/ServiceLinks.h"
#include "operations/RecordOperations.h"
#include "services/Account.h"
#include "theme/EmptyState.h"
#include "theme/GhostButton.h"
#include "theme/Icons.h"
#include "theme/InspectorRows.h"
#include "theme/PaneHeader.h"
#include "theme/Tag.h"
#include "theme/Theme.h"
#include "theme/ThreePane.h"
#include "theme/ViewRefresh.h"
#include "util/Format.h"

#include <QDesktopServices>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nomira {

CallsView::CallsView(AppState* state, RecordOperations* records, QWidget* parent)
    : QWidget(parent), m_state(state), m_records(records)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new RecordSideList(QStringLiteral("Rooms"), QStringLiteral("No rooms yet."),
                                QStringLiteral("New room"), Theme::monoFont(11), true);
    layout->addWidget(new ThreePane(240, 360, m_list, buildMain(), buildInspector()));
    // Must come after the ThreePane line, whose buildInspector call creates every member named
    // here. Before it they are still null.
    nameParts({{m_list, "list"},
               {m_placeholder, "inspectorPlaceholder"},
               {m_name, "nameField"},
               {m_link, "linkRow"},
               {m_open, "openButton"},
               {m_copy, "copyButton"},
               {m_delete, "deleteButton"},
               {m_inspectorStack, "inspectorStack"}});

    connect(m_list, &RecordSideList::addClicked, this, &CallsView::addRoom);
    // Picking a row only stores the id. refresh then draws the list and the inspector from it.
    connect(m_list, &RecordSideList::picked, this, [this](const QUuid& id) { select(id); });
    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

QWidget* CallsView::buildMain()
{
    auto* card = new QWidget;
    auto* column = new QVBoxLayout(card);
    column->setSpacing(14);
    column->addStretch(1);
    auto* symbol = new QLabel;
    symbol->setPixmap(Icons::pixmap(QStringLiteral("video.badge.waveform"), 40, Theme::faint()));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    QLabel* title = Theme::label(QStringLiteral("Calls run inside Nomira, end-to-end encrypted."), 15,
                                 QFont::DemiBold, Theme::Tone::muted);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    QLabel* detail = Theme::label(
        QStringLiteral(
            "Create a room, send the link. The call connects browser to browser, encrypted, through "
            "Nomira's service for the handshake only. Group calls and a relay for difficult "
            "networks come next."),
        12.5, QFont::Normal, Theme::Tone::faint);
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    // A fixed width, so the wrapped lines get the height they need inside the centred column.
    detail->setFixedWidth(460);
    // With the width fixed, heightForWidth(460) gives the wrapped text's full height, so the
    // stretches above and below cannot squeeze it.
    detail->setMinimumHeight(detail->heightForWidth(460));
    column->addWidget(detail, 0, Qt::AlignHCenter);
    column->addWidget(new Tag(QStringLiteral("1:1 calls · peer to peer"), Theme::good()), 0,
                      Qt::AlignHCenter);
    column->addStretch(1);
    return card;
}

QWidget* CallsView::buildInspector()
{
    // The placeholder is page 0 and the room editor page 1, the two indexes refresh switches
    // between.
    m_placeholder = new EmptyState(QStringLiteral("video"), QStringLiteral("Pick a room"), QString());

    auto* room = new QWidget;
    auto* column = new QVBoxLayout(room);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_delete = new GhostButton(QStringLiteral("Delete"), QStringLiteral("trash"), Theme::bad());
    column->addWidget(new PaneHeader(QStringLiteral("Room"), m_delete));
    auto* details = new InspectorSection(QStringLiteral("Details"));
    m_name = new TextRow(QStringLiteral("Name"), false);
    m_link = new ValueRow(QStringLiteral("Link"), QString());
    m_open = new GhostButton(QStringLiteral("Open call"), QStringLiteral("video"), Theme::accent());
    m_copy = new GhostButton(QStringLiteral("Copy link"), QStringLiteral("doc.on.doc"), Theme::text());
    details->addRow(m_name);
    details->addRow(m_link);
    // The buttons are placed straight into the section's row layout, left-aligned under the name
    // and link rows.
    details->rowsLayout()->addWidget(m_open, 0, Qt::AlignLeft);
    details->rowsLayout()->addWidget(m_copy, 0, Qt::AlignLeft);
    column->addWidget(details);
    column->addStretch(1);

    m_inspectorStack = new QStackedWidget;
    m_inspectorStack->addWidget(m_placeholder);
    room->setObjectName(QStringLiteral("room"));
    m_inspectorStack->addWidget(room);

    connect(m_name, &TextRow::edited, this, [this](const QString& name) {
        // With no selection, or a selected room that was deleted meanwhile, the typed name is
        // dropped.
        if (auto room = m_selectedId ? m_state->binding(&Profile::rooms, *m_selectedId) : std::nullopt)
            room->update([&](CallRoom& r) { r.name = name; });
    });
    connect(m_open, &GhostButton::clicked, this, &CallsView::openCall);
    connect(m_copy, &GhostButton::clicked, this, &CallsView::copyLink);
    connect(m_delete, &GhostButton::clicked, this, &CallsView::deleteRoom);
    makeLastTabStop(m_delete, room);
    return m_inspectorStack;
}

void CallsView::select(const std::optional<QUuid>& id)
{
    m_selectedId = id;
    refresh();
}

void CallsView::addRoom()
{
    // A failed add returns no id and leaves the selection and focus as they were. Otherwise select
    // has already switched the stack to the room page, which focusNewRecord then receives.
    if (const auto room = m_records->addCallRoom()) {
        select(*room);
        focusNewRecord(m_inspectorStack->currentWidget());
    }
}

void CallsView::openCall()
{
    if (auto room = m_selectedId ? m_state->binding(&Profile::rooms, *m_selectedId) : std::nullopt)
        QDesktopServices::openUrl(
            Account::callRoomURL(m_state->settings().account.baseUrl, room->get().code));
}

void CallsView::copyLink()
{
    auto room = m_selectedId ? m_state->binding(&Profile::rooms, *m_selectedId) : std::nullopt;
    if (!room)
        return;
    DesktopServices::copyText(m_state,
                              Account::callRoomURL(m_state->settings().account.baseUrl, room->get().code)
                                  .toString(QUrl::FullyEncoded),
                              QStringLiteral("Link copied."));
}

void CallsView::deleteRoom()
{
    if (!m_selectedId)
        return;
    const QUuid id = *m_selectedId;
    // The row is read before removal, because afterwards the id is no longer listed. The selection
    // is cleared first, so the refresh below shows the placeholder, and focus then goes to the row
    // that took the removed one's place.
    const int row = m_list->rowOf(id);
    m_selectedId.reset();
    m_state->remove(&Profile::rooms, id);
    refresh();
    m_list->focusAfterRemoval(row);
}

void CallsView::refresh()
{
    std::vector<RecordSideList::Item> items;
    for (const CallRoom& room : m_state->profile().rooms)
        items.push_back({room.id, room.name, room.code + QStringLiteral(" · ") + shortDate(room.createdAt)});
    m_list->setItems(items, m_selectedId);

    auto room = m_selectedId ? m_state->binding(&Profile::rooms, *m_selectedId) : std::nullopt;
    // A selected id that no longer resolves shows the placeholder but stays in m_selectedId.
    m_inspectorStack->setCurrentIndex(room ? 1 : 0);
    if (!room)
        return;
    // The field is set only when it differs from the stored name, so a refresh caused by the
    // user's own typing does not reset their text or cursor.
    if (m_name->text() != room->get().name) {
        m_name->setText(room->get().name);
        showFromStart(m_name->editor());
    }
    // The link row shows ServiceLinks' display form, while openCall and copyLink use the full URL
    // from Account.
    m_link->setValue(
        ServiceLinks::shown(m_state->settings().account.baseUrl, QStringLiteral("call"), room->get().code));
}

} // namespace nomira
