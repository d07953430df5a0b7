/*
 * Builds a fixed-size, window-modal settings dialog with a sidebar of section items on the left
 * and, on the right, a title, a Done button and a scroll area holding the current pane.
 * showSection is the only path for switching: it marks the matching sidebar item, sets the title
 * and builds a fresh pane for that id. The only panes wired back to the dialog are the mail pane,
 * whose guided-setup request opens the setup sheet, and the data pane, whose erase accepts the
 * dialog.
 */
#include "main/SettingsView.h"

#include "main/settings/SettingsAIPane.h"
#include "main/settings/SettingsDataPane.h"
#include "main/settings/SettingsMailPane.h"
#include "main/settings/SettingsModulesPane.h"
#include "main/settings/SettingsPermissionsPane.h"
#include "main/settings/SettingsYouPane.h"
#include "model/AppState.h"
#include "setup/GuidedSetupSheet.h"
#include "theme/Divider.h"
#include "theme/GhostButton.h"
#include "theme/SideItem.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nomira {

namespace {

// One sidebar entry: the id showSection matches on, the visible title, and the symbol name handed
// to SideItem.
struct Section {
    const char* id;
    const char* title;
    const char* symbol;
};

// The order here is the sidebar order, and showSection indexes this array by each item's position
// in m_items, so both must keep the same order and count.
constexpr Section sections[] = {{"you", "You", "person"},
                                {"modules", "Modules", "square.grid.2x2"},
                                {"permissions", "Permissions", "hand.raised"},
                                {"mail", "Mail account", "envelope"},
                                {"ai", "Local AI", "cpu"},
                                {"data", "Your data", "lock"}};

} // namespace

SettingsView::SettingsView(AppState* state, QWidget* parent) : QDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(860, 620);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* sidebar = new QWidget(this);
    sidebar->setFixedWidth(200);
    sidebar->setAutoFillBackground(true);
    QPalette palette = sidebar->palette();
    palette.setColor(QPalette::Window, Theme::panel());
    sidebar->setPalette(palette);
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(8, 8, 8, 8);
    side->setSpacing(2);
    auto* heading = new QLabel(QStringLiteral("Settings"), sidebar);
    heading->setFont(Theme::font(16, QFont::Bold));
    heading->setContentsMargins(12, 16, 12, 10);
    side->addWidget(heading);
    for (const Section& section : sections) {
        const QString id = QString::fromLatin1(section.id);
        auto* item = new SideItem(QString::fromLatin1(section.title), QString::fromLatin1(section.symbol),
                                  std::nullopt, false, sidebar);
        item->setObjectName(QStringLiteral("section-") + id);
        connect(item, &SideItem::clicked, this, [this, id] { showSection(id); });
        side->addWidget(item);
        m_items.append(item);
    }
    side->addStretch(1);
    row->addWidget(sidebar);
    row->addWidget(new Divider(Qt::Vertical, this));

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("sectionTitle"));
    m_title->setFont(Theme::font(15, QFont::DemiBold));
    header->addWidget(m_title);
    header->addStretch(1);
    auto* done = new GhostButton(QStringLiteral("Done"), QString(), Theme::text(), this);
    done->setObjectName(QStringLiteral("done"));
    // Done only accepts the dialog; there is no pending state to commit or discard.
    connect(done, &GhostButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    right->addLayout(header);
    right->addWidget(new Divider(Qt::Horizontal, this));
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The pane's controls take the focus; the area itself is no Tab stop.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    right->addWidget(m_scroll, 1);
    row->addLayout(right, 1);

    // m_section starts empty, so this first call passes the early return in showSection and builds
    // the You pane.
    showSection(QStringLiteral("you"));
}

void SettingsView::showSection(const QString& id)
{
    // Clicking the current section again returns here, leaving the live pane and any half-typed
    // field untouched instead of rebuilding it.
    if (id == m_section)
        return;
    m_section = id;
    QString title;
    // Walks the items and the table together; when id matches an entry, exactly one item is
    // selected and its title goes into the header. An unknown id leaves every item unselected and
    // the title empty.
    for (int i = 0; i < m_items.size(); ++i) {
        const bool selected = QString::fromLatin1(sections[i].id) == id;
        m_items[i]->setSelected(selected);
        if (selected)
            title = QString::fromLatin1(sections[i].title);
    }
    m_title->setText(title);

    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(20, 20, 20, 20);
    QWidget* pane = nullptr;
    if (id == u"you") {
        pane = new SettingsYouPane(m_state, holder);
    } else if (id == u"modules") {
        pane = new SettingsModulesPane(m_state, holder);
    } else if (id == u"permissions") {
        pane = new SettingsPermissionsPane(m_state, holder);
    } else if (id == u"mail") {
        auto* mail = new SettingsMailPane(m_state, holder);
        connect(mail, &SettingsMailPane::guidedSetupRequested, this, &SettingsView::openGuidedMailSetup);
        pane = mail;
    } else if (id == u"ai") {
        pane = new SettingsAIPane(m_state, holder);
    } else {
        auto* data = new SettingsDataPane(m_state, holder);
        connect(data, &SettingsDataPane::erased, this, &QDialog::accept);
        pane = data;
    }
    pane->setObjectName(QStringLiteral("pane-") + id);
    column->addWidget(pane);
    column->addStretch(1);
    // QScrollArea deletes the widget it held before, so the previous pane and its connections go
    // with it, and each switch builds a pane from the profile's current values.
    m_scroll->setWidget(holder);
}

void SettingsView::openGuidedMailSetup()
{
    auto* sheet = new GuidedSetupSheet(SetupKind::mail, m_state, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] {
        // findChild searches the whole widget tree; if no mail pane is present, nothing is
        // refreshed.
        if (auto* mail = findChild<SettingsMailPane*>())
            mail->refresh();
    });
    sheet->open();
}

} // namespace nomira
