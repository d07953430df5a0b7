/*
 * Builds and keeps current the Acquisition screen: a status list and Apollo key box on the left,
 * the goal, actions, filter summary and prospect table in the middle, and an inspector for the
 * selected prospect on the right. Each state change reaches refresh through ViewRefresh. refresh
 * runs one step per area, and each step touches only the widgets whose values differ. The three
 * long actions are coroutines. They take turns through m_busy, and after every await they check a
 * QPointer before touching the view. Filter keys are a status's stored text or "all". The same key
 * names the side items and feeds Prospects::count and Prospects::withStatus.
 */
#include "modules/acquisition/AcquisitionView.h"

#include "model/AppState.h"
#include "model/Prospects.h"
#include "modules/CellTable.h"
#include "modules/ModuleWidgets.h"
#include "modules/SendGate.h"
#include "modules/TableSelection.h"
#include "modules/TextButton.h"
#include "modules/acquisition/ProspectInspector.h"
#include "operations/AcquisitionOperations.h"
#include "services/Error.h"
#include "services/SecureStore.h"
#include "setup/GuidedSetupSheet.h"
#include "theme/Divider.h"
#include "theme/EmptyState.h"
#include "theme/GhostButton.h"
#include "theme/Icons.h"
#include "theme/PaneHeader.h"
#include "theme/PrimaryButton.h"
#include "theme/ShapedHintEdit.h"
#include "theme/ShapedLabel.h"
#include "theme/SideItem.h"
#include "theme/Tag.h"
#include "theme/ThreePane.h"
#include "theme/ViewRefresh.h"
#include "util/Text.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace nomira {

namespace {

// Sent shows as good, drafted as a warning, and every other status as muted.
QColor statusColor(const Stored<ProspectStatus>& status)
{
    if (status == ProspectStatus::sent)
        return Theme::good();
    if (status == ProspectStatus::drafted)
        return Theme::warn();
    return Theme::muted();
}

// One entry of the side list: the status it filters on, the label shown and the icon name.
struct StatusRow {
    // None: every prospect.
    std::optional<ProspectStatus> status;
    const char* label;
    const char* symbol;
};

// The order here is the order of the side items, with "All" first.
constexpr StatusRow statusRows[] = {{std::nullopt, "All", "person.3"},
                                    {ProspectStatus::found, "New", "sparkle"},
                                    {ProspectStatus::drafted, "Drafted", "pencil"},
                                    {ProspectStatus::sent, "Sent", "paperplane"},
                                    {ProspectStatus::skipped, "Skipped", "xmark"}};

// The filter key is a status's stored text, or "all" for every prospect.
const QString everyStatus = QStringLiteral("all");

// Reads a filter key back as a status. The result goes to Prospects::count and
// Prospects::withStatus, where StatusRow takes none to mean every prospect.
std::optional<ProspectStatus> filterStatus(const QString& filter)
{
    return States::fromRawValue<ProspectStatus>(filter);
}

// The filter summary draws this many tags of each list; the rest are counted on a "+N more" button that
// opens the whole list. A model answer can hold any number of them.
constexpr qsizetype shownTitles = 12;
constexpr qsizetype shownLocations = 6;
// Keywords longer than this are cut in the summary; the whole text is in the list of every filter.
constexpr qsizetype shownKeywordLength = 200;

// Example: a 250-character keyword text becomes its first 200 characters plus one ellipsis
// character, 201 in all. Text of 200 or fewer comes back unchanged.
QString shortened(const QString& text)
{
    return text.size() > shownKeywordLength ? text.left(shownKeywordLength) + u'\u2026' : text;
}

// Asks the secure store on every call, so each refresh sees a key stored or removed since the last
// one.
bool apolloKeyStored()
{
    return SecureStore::secretStored(SecureStore::apolloKeyAccount);
}

// A small size-11 label, used for "Titles", "in" and the keywords in the filter summary.
QLabel* faintText(const QString& text, Theme::Tone tone = Theme::Tone::faint)
{
    return Theme::label(text, 11, QFont::Normal, tone);
}

} // namespace

// The side and main panes are built first and handed to ThreePane. The third slot starts empty,
// and m_inspectorPane fills it once a prospect is selected.
AcquisitionView::AcquisitionView(AppState* state, AcquisitionOperations* acquisition, QWidget* parent)
    : QWidget(parent), m_state(state), m_acquisition(acquisition)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panes = new ThreePane(240, 440, buildSide(), buildMain(), nullptr);
    layout->addWidget(m_panes);
    nameParts({{m_keyStored, "keyStoredLabel"},
               {m_removeKey, "removeKeyButton"},
               {m_connect, "connectButton"},
               {m_goal, "goal"},
               {m_pick, "pickButton"},
               {m_search, "searchButton"},
               {m_draftAll, "draftAllButton"},
               {m_error, "errorLabel"},
               {m_summary, "filtersSummary"},
               {m_table, "table"},
               {m_model, "tableModel"},
               {m_listStack, "listStack"},
               {m_empty, "emptyList"}});

    // From here on each state change runs refresh. The direct call fills every area once, since
    // the build steps leave counts, texts and the list empty.
    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

QWidget* AcquisitionView::buildSide()
{
    auto* side = new QWidget;
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(QStringLiteral("Prospects")));
    auto* items = new QVBoxLayout;
    items->setContentsMargins(8, 8, 8, 8);
    items->setSpacing(2);
    // Each side item starts with a count of 0. refreshSide sets the real counts, and m_statusItems
    // keeps the key-item pairs it needs for that.
    for (const StatusRow& row : statusRows) {
        const QString id = row.status ? States::rawValue(*row.status) : everyStatus;
        auto* item = new SideItem(QString::fromLatin1(row.label), QString::fromLatin1(row.symbol), 0, false);
        connect(item, &SideItem::clicked, this, [this, id] { setFilter(id); });
        items->addWidget(item);
        // Object names follow the filter key, e.g. "side-all" or "side-" plus a status's stored
        // text.
        item->setObjectName(QStringLiteral("side-") + id);
        m_statusItems.emplace_back(id, item);
    }
    layout->addLayout(items);
    layout->addWidget(new Divider);

    auto* key = new QVBoxLayout;
    key->setContentsMargins(14, 14, 14, 14);
    key->setSpacing(8);
    auto* title = new ShapedLabel(QStringLiteral("Apollo"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::capsFont(11, QFont::DemiBold, 0.6));
    Theme::setTone(title, Theme::Tone::faint);
    key->addWidget(title);
    // This row and the hint with its Connect button are never shown together; refreshSide shows
    // one or the other from apolloKeyStored.
    m_keyStoredRow = new QWidget;
    auto* stored = new QHBoxLayout(m_keyStoredRow);
    stored->setContentsMargins(0, 0, 0, 0);
    m_keyStored =
        Theme::label(QStringLiteral("Key stored in the keyring"), 12, QFont::Normal, Theme::Tone::good);
    m_removeKey = new TextButton(QStringLiteral("Remove"), Theme::font(11), Theme::faintText());
    stored->addWidget(m_keyStored);
    stored->addStretch();
    stored->addWidget(m_removeKey);
    key->addWidget(m_keyStoredRow);
    m_keyHint = Theme::label(QStringLiteral("Your own account. Searches use your Apollo credits."), 11.5,
                             QFont::Normal, Theme::Tone::muted);
    m_keyHint->setWordWrap(true);
    key->addWidget(m_keyHint);
    m_connect = new PrimaryButton(QStringLiteral("Connect Apollo"));
    key->addWidget(m_connect, 0, Qt::AlignLeft);
    layout->addLayout(key);
    layout->addStretch();

    // Remove goes straight to AcquisitionOperations. The side shows the change only when
    // refreshSide runs next.
    connect(m_removeKey, &TextButton::clicked, m_acquisition, &AcquisitionOperations::removeApolloKey);
    connect(m_connect, &PrimaryButton::clicked, this, &AcquisitionView::openSetup);
    return side;
}

QWidget* AcquisitionView::buildGoalField()
{
    auto* frame = new QFrame;
    frame->setFixedHeight(32);
    Theme::setSurface(frame, {Theme::panel(), Theme::line(), 8});
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    auto* symbol = new QLabel;
    symbol->setPixmap(Icons::pixmap(QStringLiteral("sparkles"), Theme::symbolSize(12), Theme::accent(),
                                    devicePixelRatioF()));
    row->addWidget(symbol);
    m_goal = new ShapedHintEdit;
    m_goal->setFrame(false);
    m_goal->setFont(Theme::font(12.5));
    Theme::setSurface(m_goal, {QColor(), QColor(), 6, 7, 5});
    m_goal->setPlaceholderText(
        QStringLiteral("Who do you want to reach, and why? e.g. \"Owners of boutique hotels "
                       "in Portugal, to offer my photography\""));
    m_goal->setAccessibleName(QStringLiteral("Goal"));
    row->addWidget(m_goal, 1);
    // textEdited fires only on the user's typing, not on setText. So refreshActions can write the
    // stored goal back into the field without that write being saved to the profile again.
    connect(m_goal, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state->updateProfile([&](Profile& p) { p.acquisition.goal = text; });
    });
    return frame;
}

QWidget* AcquisitionView::buildMain()
{
    auto* main = new QWidget;
    auto* layout = new QVBoxLayout(main);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* actions = new QVBoxLayout;
    actions->setContentsMargins(14, 14, 14, 14);
    actions->setSpacing(10);
    actions->addWidget(buildGoalField());
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_pick = new GhostButton(QStringLiteral("Pick filters"), QStringLiteral("slider.horizontal.3"),
                             Theme::accent());
    m_search =
        new GhostButton(QStringLiteral("Search Apollo"), QStringLiteral("magnifyingglass"), Theme::text());
    m_draftAll =
        new GhostButton(QStringLiteral("Draft all new"), QStringLiteral("pencil.and.outline"), Theme::text());
    for (GhostButton* button : {m_pick, m_search, m_draftAll})
        row->addWidget(button);
    row->addStretch();
    m_error = Theme::label(QString(), 11.5, QFont::Normal, Theme::Tone::bad);
    m_error->setWordWrap(true);
    // The error wraps to at most two lines (two line spacings plus 2 pixels); setError puts the
    // full text in the tooltip.
    m_error->setMaximumHeight(QFontMetrics(m_error->font()).lineSpacing() * 2 + 2);
    m_error->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_error, 1);
    actions->addLayout(row);
    // Many or long filters are cut at the pane's edge instead of widening the window; the tooltip lists
    // them all.
    auto* summaryArea = new QScrollArea;
    summaryArea->setFrameShape(QFrame::NoFrame);
    summaryArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    summaryArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    summaryArea->setWidgetResizable(true);
    // It only shows the filters ("+N more" opens the rest): no Tab stop.
    summaryArea->setFocusPolicy(Qt::NoFocus);
    summaryArea->viewport()->setAutoFillBackground(false);
    auto* summaryRow = new QWidget;
    summaryRow->setAutoFillBackground(false);
    m_summaryRow = new QHBoxLayout(summaryRow);
    m_summaryRow->setContentsMargins(0, 0, 0, 0);
    m_summaryRow->setSpacing(6);
    summaryArea->setWidget(summaryRow);
    // As tall as a tag or the "+N more" button, whichever is taller.
    summaryArea->setFixedHeight(
        std::max(Tag(QStringLiteral("X"), Theme::accent()).sizeHint().height(),
                 TextButton(QStringLiteral("X"), Theme::font(11), Theme::accent()).sizeHint().height()) +
        2);
    m_summary = summaryArea;
    actions->addWidget(m_summary);
    layout->addLayout(actions);
    layout->addWidget(new Divider);

    m_empty = new EmptyState(
        QStringLiteral("magnifyingglass"), QStringLiteral("No prospects yet"),
        QStringLiteral("Describe who you want to reach. Nomira picks the Apollo filters, builds "
                       "the list, then writes one email per person for you to approve."));
    // The first four columns show tooltips. Only Status has a fixed width of 90.
    m_model = new CellTableModel(
        {{.title = QStringLiteral("Name"), .font = Theme::font(12.5, QFont::Medium), .toolTip = true},
         {.title = QStringLiteral("Title"), .font = Theme::font(12), .toolTip = true},
         {.title = QStringLiteral("Company"), .font = Theme::font(12), .toolTip = true},
         {.title = QStringLiteral("Email"), .font = Theme::font(11.5), .toolTip = true},
         {.title = QStringLiteral("Status"), .width = 90, .font = Theme::font(12)}},
        this);
    // The name keeps a readable width; the e-mail, the title and then the company give way.
    m_table = cellTable(m_model, QStringLiteral("Prospects"), true, 0, {3, 1, 2});

    // Holds the empty state and the table; refreshList shows the table only when the current
    // filter lists at least one prospect.
    m_listStack = new QStackedWidget;
    m_listStack->addWidget(m_empty);
    m_listStack->addWidget(m_table);
    layout->addWidget(m_listStack, 1);

    connect(m_pick, &GhostButton::clicked, this, [this] { pickFilters(); });
    connect(m_search, &GhostButton::clicked, this, [this] { search(); });
    connect(m_draftAll, &GhostButton::clicked, this, [this] { draftAll(); });
    // An invalid current index, as when the selection is cleared, is ignored, so m_selectedId
    // keeps the last picked prospect.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    select(m_model->idAt(current.row()));
            });
    return main;
}

// The side highlight is updated before the list is refilled for the new key; the selection is left
// as it is.
void AcquisitionView::setFilter(const QString& status)
{
    m_filter = status;
    refreshSide();
    refreshList();
}

// Picking the already selected prospect returns early, so the table is not refilled and the
// inspector is not rebuilt.
void AcquisitionView::select(const QUuid& id)
{
    if (m_selectedId == id)
        return;
    m_selectedId = id;
    refreshList();
    refreshInspector();
}

// Does nothing while another action runs or when the search permission is off. The QPointer is
// taken before the await because the view can be destroyed while the model works. In that case the
// coroutine ends without touching any member.
QCoro::Task<void> AcquisitionView::pickFilters()
{
    if (m_busy != Busy::idle || m_state->permission(CapabilityId::acquisitionSearch) == Permission::off)
        co_return;
    QPointer<AcquisitionView> self(this);
    m_busy = Busy::pickingFilters;
    setError(std::nullopt);
    refreshActions();
    auto pick = m_acquisition->pickProspectFilters();
    // Whatever filters are chosen are stored by AcquisitionOperations; this coroutine only reports
    // a false result and clears the busy state.
    const bool picked = co_await std::move(pick);
    if (!self)
        co_return;
    if (!picked)
        setError(QStringLiteral("Nomira couldn't choose filters. Is the AI running?"));
    m_busy = Busy::idle;
    refreshActions();
}

// Search also needs a stored Apollo key. refreshActions disables the button in the same cases, but
// this guard still covers direct calls.
QCoro::Task<void> AcquisitionView::search()
{
    if (m_busy != Busy::idle || m_state->permission(CapabilityId::acquisitionSearch) == Permission::off ||
        !apolloKeyStored())
        co_return;
    QPointer<AcquisitionView> self(this);
    m_busy = Busy::searching;
    setError(std::nullopt);
    refreshActions();
    std::optional<QString> failure;
    // Only the Error type is caught. Its message is shown once the view is known to still exist.
    try {
        auto request = m_acquisition->searchProspects();
        co_await std::move(request);
    } catch (const Error& error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    if (failure)
        setError(failure);
    m_busy = Busy::idle;
    refreshActions();
}

// Unlike the other two actions, this one checks no permission and shows no error; it only marks
// the view busy while drafts are written.
QCoro::Task<void> AcquisitionView::draftAll()
{
    if (m_busy != Busy::idle)
        co_return;
    QPointer<AcquisitionView> self(this);
    m_busy = Busy::drafting;
    refreshActions();
    auto drafts = m_acquisition->draftNewOutreach();
    co_await std::move(drafts);
    if (!self)
        co_return;
    m_busy = Busy::idle;
    refreshActions();
}

// If the prospect is no longer in the profile, nothing happens. The confirmation opens over the
// inspector when one is shown, otherwise over this view. The callback holds a QPointer, so a send
// confirmed after the view is gone is dropped.
void AcquisitionView::requestSend(const QUuid& prospectId)
{
    const auto prospect = m_state->binding(&Profile::prospects, prospectId);
    if (!prospect)
        return;
    QWidget* parent = m_inspectorPane.content() ? static_cast<QWidget*>(m_inspectorPane.content()) : this;
    nomira::requestSend(
        m_state, CapabilityId::acquisitionSend, QStringLiteral("Outreach sending is off in permissions."),
        QStringLiteral("Send this email to %1?").arg(withControlsShown(prospect->get().email)),
        prospect->get().email, SendGuard::outreach(prospectId), parent,
        [self = QPointer<AcquisitionView>(this), prospectId](SendGuard::Mark seen) {
            if (self)
                self->send(prospectId, seen);
        });
}

// Not gated by m_busy, so sends can run beside each other and beside other actions. The
// inspector's Send is disabled while outreachInFlight reports one for that prospect.
QCoro::Task<void> AcquisitionView::send(QUuid prospectId, SendGuard::Mark seen)
{
    QPointer<AcquisitionView> self(this);
    std::optional<QString> failure;
    try {
        auto sending = m_acquisition->sendOutreach(prospectId, seen);
        co_await std::move(sending);
    } catch (const Error& error) {
        failure = error.message();
    }
    if (self && failure)
        setError(failure);
}

// m_sheet is a QPointer, so it turns null when the sheet is destroyed and the next click opens a
// new one. Until then, further clicks are ignored.
void AcquisitionView::openSetup()
{
    if (m_sheet)
        return;
    m_sheet = new GuidedSetupSheet(SetupKind::apollo, m_state, window());
    // The sheet may have stored or changed the key, so the side box and the Search button are read
    // again once it closes.
    connect(m_sheet, &QObject::destroyed, this, [this] {
        refreshSide();
        refreshActions();
    });
    m_sheet->open();
}

// nullopt clears and hides the label. Text shows it, with the same text as its tooltip for when
// two lines cut it off.
void AcquisitionView::setError(std::optional<QString> error)
{
    m_errorText = std::move(error);
    m_error->setText(m_errorText.value_or(QString()));
    m_error->setToolTip(m_error->text());
    m_error->setVisible(m_errorText.has_value());
}

// Area by area; each step reads the profile on its own, so the order only decides which area is
// redrawn first.
void AcquisitionView::refresh()
{
    refreshSide();
    refreshActions();
    refreshSummary();
    refreshList();
    refreshInspector();
}

// A setter runs only when its value differs, so a refresh that changes nothing repaints no side
// item.
void AcquisitionView::refreshSide()
{
    const auto& prospects = m_state->profile().prospects;
    for (const auto& [status, item] : m_statusItems) {
        if (const int count = int(Prospects::count(prospects, filterStatus(status))); item->count() != count)
            item->setCount(count);
        if (item->isSelected() != (status == m_filter))
            item->setSelected(status == m_filter);
    }
    const bool stored = apolloKeyStored();
    m_keyStoredRow->setVisible(stored);
    m_keyHint->setVisible(!stored);
    m_connect->setVisible(!stored);
}

// The goal is written back only while the field lacks focus, so a refresh during typing never
// moves the cursor. Cursor 0 shows the start of a long goal.
void AcquisitionView::refreshActions()
{
    const Profile& profile = m_state->profile();
    if (!m_goal->hasFocus() && m_goal->text() != profile.acquisition.goal) {
        m_goal->setText(profile.acquisition.goal);
        m_goal->setCursorPosition(0);
    }
    const bool idle = m_busy == Busy::idle;
    const bool anyNew = Prospects::count(profile.prospects, ProspectStatus::found) > 0;
    m_pick->setText(m_busy == Busy::pickingFilters ? QStringLiteral("Thinking…")
                                                   : QStringLiteral("Pick filters"));
    m_search->setText(m_busy == Busy::searching ? QStringLiteral("Searching…")
                                                : QStringLiteral("Search Apollo"));
    m_draftAll->setText(m_busy == Busy::drafting ? QStringLiteral("Drafting…")
                                                 : QStringLiteral("Draft all new"));
    // Pick needs a goal, Search needs a key and at least one title, and Draft needs at least one
    // prospect still in the found state. All three need the view to be idle.
    m_pick->setEnabled(idle && !profile.acquisition.goal.isEmpty());
    m_search->setEnabled(idle && apolloKeyStored() && !profile.acquisition.titles.empty());
    m_draftAll->setEnabled(idle && anyNew);
    // The label stays hidden whenever there is no error text.
    if (!m_errorText)
        m_error->setVisible(false);
}

// The "\n" entries keep the parts apart in the comparison. Titles [A, B] with no locations give
// [A, B, \n, \n, ""], but titles [A] with location [B] give [A, \n, B, \n, ""], so moving a filter
// still rebuilds the row.
void AcquisitionView::refreshSummary()
{
    const AcquisitionSearch& search = m_state->profile().acquisition;
    // Rebuilt only when the filters change, not at every keystroke of the goal.
    QStringList shown(search.titles.begin(), search.titles.end());
    shown << QStringLiteral("\n") << QStringList(search.locations.begin(), search.locations.end())
          << QStringLiteral("\n") << search.keywords;
    if (m_summaryShown && *m_summaryShown == shown)
        return;
    m_summaryShown = shown;
    clearLayout(m_summaryRow);
    // With no titles the summary is hidden and its row left empty.
    m_summary->setVisible(!search.titles.empty());
    if (search.titles.empty())
        return;
    const qsizetype titleCount = qsizetype(search.titles.size());
    const qsizetype locationCount = qsizetype(search.locations.size());
    // Example: 15 titles and 8 locations hide 15−12 = 3 and 8−6 = 2, so hidden is 5 and the button
    // reads "+5 more".
    const qsizetype hidden =
        qMax<qsizetype>(0, titleCount - shownTitles) + qMax<qsizetype>(0, locationCount - shownLocations);
    // The tooltip lists the same first 12 titles and 6 locations as the tags, then the hidden
    // count and the shortened keywords.
    QStringList described{
        QStringLiteral("Titles: ") +
        QStringList(search.titles.begin(), search.titles.begin() + qMin(titleCount, shownTitles))
            .join(QStringLiteral(", "))};
    if (!search.locations.empty())
        described.append(QStringLiteral("In: ") +
                         QStringList(search.locations.begin(),
                                     search.locations.begin() + qMin(locationCount, shownLocations))
                             .join(QStringLiteral("; ")));
    if (hidden > 0)
        described.append(QStringLiteral("and %1 more").arg(hidden));
    if (!search.keywords.isEmpty())
        described.append(QStringLiteral("Keywords: ") + shortened(search.keywords));
    m_summary->setToolTip(described.join(u'\n'));
    m_summaryRow->addWidget(faintText(QStringLiteral("Titles")));
    for (qsizetype i = 0; i < qMin(titleCount, shownTitles); ++i)
        m_summaryRow->addWidget(new Tag(search.titles[size_t(i)], Theme::accent()));
    m_summaryRow->addWidget(faintText(QStringLiteral("in")));
    for (qsizetype i = 0; i < qMin(locationCount, shownLocations); ++i)
        m_summaryRow->addWidget(new Tag(search.locations[size_t(i)], Theme::muted()));
    // With nothing hidden, keywords longer than 200 characters still get a button, named "All
    // filters", because the summary cuts them.
    if (hidden > 0 || search.keywords.size() > shownKeywordLength) {
        auto* more = new TextButton(hidden > 0 ? QStringLiteral("+%1 more").arg(hidden)
                                               : QStringLiteral("All filters"),
                                    Theme::font(11), Theme::accent());
        more->setObjectName(QStringLiteral("moreFilters"));
        connect(more, &TextButton::clicked, this, &AcquisitionView::showAllFilters);
        m_summaryRow->addWidget(more);
    }
    if (!search.keywords.isEmpty()) {
        // Ignored width with a minimum of 0 lets the keywords shrink to nothing before the tags
        // give up any room.
        QLabel* keywords = faintText(QStringLiteral("· ") + shortened(search.keywords), Theme::Tone::muted);
        keywords->setMinimumWidth(0);
        keywords->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        keywords->setToolTip(shortened(search.keywords));
        m_summaryRow->addWidget(keywords, 1);
    } else {
        m_summaryRow->addStretch();
    }
}

// Lists every title, location and keyword in full, split by blank lines and headings.
// WA_DeleteOnClose frees the dialog when it closes, and open() returns at once instead of
// blocking.
void AcquisitionView::showAllFilters()
{
    const AcquisitionSearch& search = m_state->profile().acquisition;
    QStringList lines{QStringLiteral("Titles")};
    lines.reserve(qsizetype(search.titles.size() + search.locations.size()) + 6);
    lines.append(QStringList(search.titles.begin(), search.titles.end()));
    if (!search.locations.empty()) {
        lines << QString() << QStringLiteral("Locations");
        lines.append(QStringList(search.locations.begin(), search.locations.end()));
    }
    if (!search.keywords.isEmpty())
        lines << QString() << QStringLiteral("Keywords") << search.keywords;
    auto* dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("allFilters"));
    dialog->setWindowTitle(QStringLiteral("Search filters"));
    auto* layout = new QVBoxLayout(dialog);
    // A list of rows of one height lays out and draws only the rows in sight, so any number of filters
    // opens at once.
    auto* list = new QListView;
    list->setModel(new QStringListModel(lines, list));
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAccessibleName(QStringLiteral("All search filters"));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(420, 480);
    dialog->open();
}

// The filtered prospects and the profile are wrapped in one shared snapshot. The cell lambda holds
// it, so the model reads rows from that snapshot and not from the profile as it later changes.
void AcquisitionView::refreshList()
{
    const auto prospects = Prospects::withStatus(m_state->profile().prospects, filterStatus(m_filter));
    auto shown = std::make_shared<const ListedRecords<Prospect>>(m_state->profile().prospects, prospects);
    const auto cell = [shown](int row, int column) -> CellTableModel::Cell {
        const Prospect& prospect = (*shown)[row];
        switch (column) {
        case 0:
            return {withControlsShown(prospect.name), Theme::text()};
        case 1:
            return {withControlsShown(prospect.title), Theme::muted()};
        case 2:
            return {withControlsShown(prospect.company), Theme::text()};
        case 3:
            // A prospect without an e-mail shows "not revealed" in the faint colour instead of an
            // empty cell.
            return prospect.email.isEmpty()
                       ? CellTableModel::Cell{QStringLiteral("not revealed"), Theme::faintText()}
                       : CellTableModel::Cell{withControlsShown(prospect.email), Theme::text()};
        default:
            return {prospect.status.rawValue(), statusColor(prospect.status), true};
        }
    };
    // A change to one prospect redraws its row alone.
    showRecords(m_table, m_model, m_shown, std::move(shown), cell, m_selectedId);
    // An empty filter result shows the empty state, even when other filters still hold prospects.
    m_listStack->setCurrentWidget(prospects.empty() ? static_cast<QWidget*>(m_empty) : m_table);
}

// The binding is empty when nothing is selected or the selected prospect is gone. A new
// ProspectInspector is made only through the factory passed to m_inspectorPane.show.
void AcquisitionView::refreshInspector()
{
    auto binding = m_selectedId ? m_state->binding(&Profile::prospects, *m_selectedId) : std::nullopt;
    m_inspectorPane.show(m_panes, std::move(binding), [this](auto prospect) {
        auto* inspector = new ProspectInspector(m_state, m_acquisition, std::move(prospect));
        // Draft goes straight to the operations, but Send goes through requestSend so the send
        // permission and confirmation apply.
        connect(inspector, &ProspectInspector::draftRequested, this,
                [this](const QUuid& id) { m_acquisition->draftOutreach(id); });
        connect(inspector, &ProspectInspector::sendRequested, this, &AcquisitionView::requestSend);
        return inspector;
    });
}

} // namespace nomira
