/*
 * Builds the three-pane mail screen and redraws it from the profile. The sidebar holds the filters
 * with their counts, a sync button or spinner, the last error, and the account and sync time. The
 * middle stack switches between the message list and an invitation to connect. The right stack
 * switches between a placeholder and the selected message's detail. The screen keeps only the
 * filter, the search query, the selected uid and whether the mailbox was last seen connected.
 * refresh redraws everything on each state refresh and whenever the busy flag changes, while an
 * error change redraws only the side.
 */
#include "modules/mail/MailView.h"

#include "model/AppState.h"
#include "modules/BusySpinner.h"
#include "modules/ListFocus.h"
#include "modules/ModuleWidgets.h"
#include "modules/mail/MailList.h"
#include "modules/mail/MessageDetail.h"
#include "modules/mail/MessageListModel.h"
#include "modules/mail/MessageRowDelegate.h"
#include "operations/MailOperations.h"
#include "setup/GuidedSetupSheet.h"
#include "theme/Divider.h"
#include "theme/EmptyState.h"
#include "theme/PaneHeader.h"
#include "theme/PrimaryButton.h"
#include "theme/SearchBox.h"
#include "theme/ShapedLabel.h"
#include "theme/SideItem.h"
#include "theme/ThreePane.h"
#include "theme/ToolButton.h"
#include "theme/ViewRefresh.h"
#include "util/Format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nomira {

MailView::MailView(AppState* state, MailOperations* mail, QWidget* parent)
    : QWidget(parent), m_state(state), m_mail(mail)
{
    // Stacks show their first added page until told otherwise, so the list page shows first and
    // the placeholder is on the right.
    m_mainStack = new QStackedWidget;
    m_listPage = buildList();
    m_invitation = buildInvitation();
    m_mainStack->addWidget(m_listPage);
    m_mainStack->addWidget(m_invitation);

    m_pick = new EmptyState(QStringLiteral("envelope.open"), QStringLiteral("Pick an email"), QString());
    m_detail = new MessageDetail(m_state, m_mail);
    m_detailPage = paneScrollArea(m_detail, false);
    m_inspectorStack = new QStackedWidget;
    m_inspectorStack->addWidget(m_pick);
    m_inspectorStack->addWidget(m_detailPage);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // buildSide runs here, so its members exist only after this line; nameParts must come after
    // it.
    layout->addWidget(new ThreePane(240, 440, buildSide(), m_mainStack, m_inspectorStack));
    nameParts({{m_sync, "syncButton"},
               {m_spinner, "syncSpinner"},
               {m_error, "errorLabel"},
               {m_account, "accountLabel"},
               {m_synced, "syncedLabel"},
               {m_search, "searchBox"},
               {m_list, "list"},
               {m_model, "listModel"},
               {m_empty, "emptyList"},
               {m_connect, "connectButton"},
               {m_detail, "detail"},
               {m_inspectorStack, "inspectorStack"},
               {m_detailPage, "detailPage"},
               {m_mainStack, "mainStack"},
               {m_invitation, "invitation"}});

    // The initial refresh fills every part and decides between list and invitation.
    new ViewRefresh(m_state, this, [this] { refresh(); });
    connect(m_mail, &MailOperations::mailBusyChanged, this, &MailView::refresh);
    connect(m_mail, &MailOperations::mailErrorChanged, this, &MailView::refreshSide);
    refresh();
}

QWidget* MailView::buildSide()
{
    auto* side = new QWidget;
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* syncBox = new QWidget;
    auto* syncLayout = new QHBoxLayout(syncBox);
    syncLayout->setContentsMargins(0, 0, 0, 0);
    m_sync =
        new SymbolButton(QStringLiteral("arrow.clockwise"), 12, Theme::muted(), QStringLiteral("Sync now"));
    m_sync->setToolTip(QStringLiteral("Sync now"));
    m_spinner = new BusySpinner(12);
    syncLayout->addWidget(m_sync);
    syncLayout->addWidget(m_spinner);
    layout->addWidget(new PaneHeader(QStringLiteral("Mailbox"), syncBox));

    auto* items = new QVBoxLayout;
    items->setContentsMargins(8, 8, 8, 8);
    items->setSpacing(2);
    int index = 0;
    for (const MailList::Filter& filter : MailList::filters()) {
        // With three unlabelled filters, the "Categories" label goes in before the fourth filter,
        // Clients.
        if (index++ == MailList::unlabelledFilters) {
            auto* categories = new ShapedLabel(QStringLiteral("Categories"));
            categories->setTextFormat(Qt::PlainText);
            categories->setFont(Theme::capsFont(11, QFont::DemiBold, 0.6));
            Theme::setTone(categories, Theme::Tone::faint);
            categories->setContentsMargins(10, 14, 10, 4);
            items->addWidget(categories);
        }
        // Only filters marked counted are made with a count, starting at 0, for refreshSide to
        // fill in.
        auto* item = new SideItem(filter.title, filter.symbol,
                                  filter.counted ? std::optional(0) : std::nullopt, false);
        // A click changes only the filter: the selected uid and the inspector stay as they are.
        // The list re-selects the row if that message is still listed.
        connect(item, &SideItem::clicked, this, [this, shown = filter.filter] {
            m_filter = shown;
            refreshSide();
            refreshList();
        });
        items->addWidget(item);
        item->setObjectName(QStringLiteral("side-") + filter.id);
        m_filterItems.emplace_back(filter.filter, item);
    }
    layout->addLayout(items);
    layout->addStretch();

    m_error = Theme::label(QString(), 11, QFont::Normal, Theme::Tone::bad);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(12, 12, 12, 12);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_error);

    auto* account = new QVBoxLayout;
    account->setContentsMargins(14, 14, 14, 14);
    account->setSpacing(3);
    m_account = Theme::label(QString(), 11.5, QFont::Normal, Theme::Tone::muted);
    m_synced = Theme::label(QString(), 11, QFont::Normal, Theme::Tone::faint);
    m_synced->setWordWrap(true);
    account->addWidget(m_account);
    account->addWidget(m_synced);
    layout->addLayout(account);

    // Starting a sync sets the busy flag, whose signal triggers a refresh that swaps the button
    // for the spinner.
    connect(m_sync, &SymbolButton::clicked, this, [this] { m_mail->syncMail(); });
    return side;
}

QWidget* MailView::buildList()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(10, 10, 10, 10);
    m_search = new SearchBox(QStringLiteral("Search mail"));
    toolbar->addWidget(m_search);
    layout->addLayout(toolbar);
    layout->addWidget(new Divider);

    m_empty = new EmptyState(QStringLiteral("tray"), QString(), QString());
    m_model = new MessageListModel(this);
    m_list = new QListView;
    m_list->setModel(m_model);
    m_list->setItemDelegate(new MessageRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAccessibleName(QStringLiteral("Messages"));
    QPalette palette = m_list->palette();
    // A transparent highlight stops the view's own selection fill from painting over the rows.
    palette.setColor(QPalette::Highlight, Qt::transparent);
    m_list->setPalette(palette);
    trackCurrentRow(m_list);
    // Both take the same space; refreshList makes exactly one of them visible.
    layout->addWidget(m_empty, 1);
    layout->addWidget(m_list, 1);

    // The query is kept exactly as typed. Only the list is redrawn, since the side's counts ignore
    // the search.
    connect(m_search, &SearchBox::edited, this, [this](const QString& text) {
        m_query = text;
        refreshList();
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // An invalid index arrives when the current row is cleared; the selection then
                // stays as it was.
                if (current.isValid())
                    select(m_model->uidAt(current.row()));
            });
    return page;
}

QWidget* MailView::buildInvitation()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 80, 0, 0);
    layout->setSpacing(16);
    auto* invitation = new EmptyState(
        QStringLiteral("envelope.badge"), QStringLiteral("No inbox connected"),
        QStringLiteral(
            "Nomira reads your mail directly from your provider and keeps everything on this computer. "
            "Four guided steps."));
    invitation->setMaximumHeight(220);
    m_connect = new PrimaryButton(QStringLiteral("Connect my email"));
    layout->addWidget(invitation);
    layout->addWidget(m_connect, 0, Qt::AlignHCenter);
    layout->addStretch();
    connect(m_connect, &PrimaryButton::clicked, this, &MailView::openGuidedSetup);
    return page;
}

void MailView::openGuidedSetup()
{
    // While a sheet is held, further clicks on the connect button do nothing.
    if (m_sheet)
        return;
    m_sheet = new GuidedSetupSheet(SetupKind::mail, m_state, this);
    m_sheet->open();
}

void MailView::select(qint64 uid)
{
    // Picking the row already selected does nothing, so nothing is redrawn.
    if (m_selectedUid == uid)
        return;
    m_selectedUid = uid;
    refreshList();
    refreshInspector();
}

void MailView::refresh()
{
    // Connection is settled before the list, because it may start a sync that changes the busy
    // state the list reads.
    refreshSide();
    refreshConnection();
    refreshList();
    refreshInspector();
}

void MailView::refreshSide()
{
    const Profile& profile = m_state->profile();
    // Items change (and lay out again) only when what they show changes.
    for (const auto& [filter, item] : m_filterItems) {
        if (item->count()) {
            // Counts run over all stored messages whatever the search, and are set only when they
            // differ.
            if (const int count = MailList::count(profile.messages, filter); item->count() != count)
                item->setCount(count);
        }
        if (item->isSelected() != (filter == m_filter))
            item->setSelected(filter == m_filter);
    }
    const bool busy = m_mail->mailBusy();
    m_sync->setVisible(!busy);
    m_sync->setEnabled(!busy);
    m_spinner->setVisible(busy);
    const auto& error = m_mail->mailError();
    // The text is reset even while hidden, so a stale error never reappears.
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    m_account->setText(profile.mail.email.isEmpty() ? QStringLiteral("No account connected")
                                                    : profile.mail.email);
    m_synced->setVisible(profile.lastMailSync.has_value());
    if (profile.lastMailSync) {
        // For example, a count of 1 adds " · 1 message was too large to show", 3 adds " · 3
        // messages were too large to show", and 0 adds nothing.
        const int tooLarge = m_mail->mailTooLarge();
        const QString skipped = tooLarge == 1
                                    ? QStringLiteral(" · 1 message was too large to show")
                                    : QStringLiteral(" · %1 messages were too large to show").arg(tooLarge);
        m_synced->setText(QStringLiteral("Synced ") + shortTime(*profile.lastMailSync) +
                          (tooLarge > 0 ? skipped : QString()));
    }
}

void MailView::refreshConnection()
{
    const bool connected = MailList::isConnected(m_state->profile().mail);
    // Acts only when the state flips, so the pages and the sync are not repeated at every redraw.
    if (m_connected == connected)
        return;
    m_connected = connected;
    m_mainStack->setCurrentWidget(connected ? m_listPage : m_invitation);
    if (!connected)
        return;
    // The sheet hangs on the invitation: it goes with it.
    if (m_sheet)
        m_sheet->close();
    // The list has come into view: with nothing stored yet, fetch the mail.
    if (m_state->profile().messages.empty())
        m_mail->syncMail();
}

void MailView::refreshList()
{
    const Profile& profile = m_state->profile();
    const bool busy = m_mail->mailBusy();
    const auto messages = MailList::list(profile.messages, m_filter, m_query);
    // Blocking the selection model keeps the programmatic re-selection below from emitting
    // currentRowChanged and calling select again.
    const QSignalBlocker blocker(m_list->selectionModel());
    m_model->setMessages(messages, busy);
    // The row is -1 when nothing is selected or the selected message is not in this filtered list.
    // The selection is then cleared, though m_selectedUid is kept.
    const int row = m_selectedUid ? m_model->rowOf(*m_selectedUid) : -1;
    if (row >= 0)
        m_list->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
    else
        m_list->selectionModel()->clear();
    // Rows are repainted even when the selection is unchanged, so a change in busy state shows in
    // them.
    m_list->viewport()->update();
    // While a sync runs, an empty list reads "Syncing…" rather than "Nothing here".
    m_empty->setTitle(busy ? QStringLiteral("Syncing…") : QStringLiteral("Nothing here"));
    m_empty->setVisible(messages.empty());
    m_list->setVisible(!messages.empty());
}

void MailView::refreshInspector()
{
    const MailMessage* shown = nullptr;
    if (m_selectedUid) {
        // The uid is looked up among all stored messages, not just the listed ones, so a message
        // hidden by the filter or search stays open.
        for (const MailMessage& message : m_state->profile().messages) {
            if (message.uid == *m_selectedUid) {
                shown = &message;
                break;
            }
        }
    }
    // When the selected uid is no longer stored, the detail keeps its last message but the
    // placeholder is shown instead.
    if (shown)
        m_detail->setMessage(*shown);
    // The cast gives both branches of the conditional the same type.
    m_inspectorStack->setCurrentWidget(shown ? m_detailPage : static_cast<QWidget*>(m_pick));
}

} // namespace nomira
