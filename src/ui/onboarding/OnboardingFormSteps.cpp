/*
 * Builds the three form pages of onboarding: who the user is, which modules to enable, and how far
 * each capability may act. None of the pages holds values of its own. Each edit is written
 * straight into AppState: profile updates, the ledger currency, module toggles and permission
 * levels. A ViewRefresh built on the state runs each page's refresh(), which redraws the page from
 * what the state now holds. ModulesStep re-grids its fixed set of cards when its width changes.
 * PermissionsStep rebuilds its cards only when its module list differs, and otherwise just resets
 * picker levels.
 */
#include "onboarding/OnboardingFormSteps.h"

#include "model/AppState.h"
#include "onboarding/OnboardingView.h"
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"
#include "setup/SetupWidgets.h"
#include "theme/ButtonAccessible.h"
#include "theme/Card.h"
#include "theme/FieldText.h"
#include "theme/FocusRing.h"
#include "theme/GhostButton.h"
#include "theme/Icons.h"
#include "theme/PermissionPicker.h"
#include "theme/PlainTextEdit.h"
#include "theme/Tag.h"
#include "theme/Theme.h"
#include "theme/ViewRefresh.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace nomira {

namespace {

// The narrowest a module card may be. Together with gridSpacing it decides how many columns
// layOutCards fits.
constexpr int cardMinimumWidth = 225;
// Used both as the grid's spacing and in the column arithmetic, so the two always agree.
constexpr int gridSpacing = 10;

// Step pages use no margins of their own and leave 18 between sections.
QVBoxLayout* stepLayout(QWidget* step)
{
    auto* layout = new QVBoxLayout(step);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    return layout;
}

// Converts a font size to a symbol size and renders at the widget's device pixel ratio, so symbols
// stay sharp on high-density screens.
QPixmap symbolPixmap(const QString& symbol, qreal fontSize, const QColor& color, const QWidget* widget)
{
    return Icons::pixmap(symbol, Theme::symbolSize(fontSize), color, widget->devicePixelRatioF());
}

} // namespace

// --- You -------------------------------------------------------------------------------------------------

YouStep::YouStep(AppState* state, QWidget* parent)
    : QWidget(parent), m_state(state), m_name(new QLineEdit(this)), m_business(new PlainTextEdit(this)),
      m_currency(new QLineEdit(this))
{
    setObjectName(QStringLiteral("youPage"));
    QVBoxLayout* layout = stepLayout(this);
    layout->addWidget(OnboardingView::title(
        QStringLiteral("Tell me about you."),
        QStringLiteral(
            "Your first name and what you do, the way you'd say it to someone. I use it to understand "
            "what matters in your email, your clients and your money."),
        this));

    auto* card = new Card(this);
    QVBoxLayout* form = card->contentLayout();
    form->setSpacing(12);

    m_name->setObjectName(QStringLiteral("userName"));
    m_name->setPlaceholderText(QStringLiteral("Your first name"));
    m_name->setAccessibleName(QStringLiteral("Your first name"));
    SetupWidgets::applyFieldLook(m_name, {.fontSize = 16, .weight = QFont::Medium, .padding = 10});
    form->addWidget(m_name);

    auto* businessLabel =
        new QLabel(QStringLiteral("Your business, your clients, what's urgent for you"), card);
    businessLabel->setFont(Theme::font(12, QFont::Medium));
    Theme::setTone(businessLabel, Theme::Tone::muted);
    form->addWidget(businessLabel);

    m_business->setObjectName(QStringLiteral("business"));
    // Reuses the visible label's words, so assistive technology announces the same text the user
    // reads.
    m_business->setAccessibleName(businessLabel->text());
    m_business->setMinimumHeight(120);
    // Without this, Tab would type a tab character into the business text instead of moving on to
    // the currency field.
    m_business->setTabChangesFocus(true);
    SetupWidgets::applyFieldLook(m_business, {.fontSize = 13, .padding = 8});
    form->addWidget(m_business);

    auto* example = SetupWidgets::textLine(
        QStringLiteral("Example: \"I'm a wedding photographer in Austin. My clients are couples and small "
                       "businesses. Quote requests and payments come first.\""),
        11.5, Theme::Tone::faint, card);
    form->addWidget(example);

    auto* currencyRow = new QHBoxLayout;
    auto* currencyLabel = new QLabel(QStringLiteral("Currency"), card);
    currencyLabel->setFont(Theme::font(12));
    Theme::setTone(currencyLabel, Theme::Tone::muted);
    m_currency->setObjectName(QStringLiteral("currency"));
    m_currency->setPlaceholderText(QStringLiteral("USD"));
    m_currency->setAccessibleName(QStringLiteral("Currency"));
    m_currency->setFixedWidth(60);
    SetupWidgets::applyFieldLook(m_currency, {.fontSize = 13, .padding = 6, .radius = 6, .bordered = false});
    currencyRow->addWidget(currencyLabel);
    currencyRow->addWidget(m_currency);
    currencyRow->addStretch(1);
    form->addLayout(currencyRow);
    layout->addWidget(card);

    // QLineEdit::textEdited fires only for user edits, not for text set in code, so refresh()
    // writing the stored value back does not save it again.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state->updateProfile([&](Profile& profile) { profile.userName = text; });
    });
    // The currency is saved through the ledger operations rather than updateProfile, yet refresh()
    // reads it back from profile.currency.
    connect(m_currency, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state->operations().ledger().setCurrency(text); });
    // QPlainTextEdit::textChanged also fires when refresh() sets the text, so m_updating stops
    // that from being saved as an edit.
    connect(m_business, &QPlainTextEdit::textChanged, this, [this] {
        if (m_updating)
            return;
        const QString text = m_business->toPlainText();
        m_state->updateProfile([&](Profile& profile) { profile.business = text; });
    });
    new ViewRefresh(m_state, this, [this] { refresh(); });
    // Fills the fields once now; later state changes reach refresh() through the ViewRefresh
    // above.
    refresh();
}

void YouStep::refresh()
{
    const Profile& profile = m_state->profile();
    showStoredText(m_name, profile.userName);
    showStoredText(m_currency, profile.currency);
    // Only the business field needs the guard, because the other two listen to textEdited, which
    // code-driven changes do not emit.
    m_updating = true;
    showStoredText(m_business, profile.business);
    m_updating = false;
}

// --- Modules ---------------------------------------------------------------------------------------------

ModuleCard::ModuleCard(Module module, QWidget* parent) : QAbstractButton(parent), m_module(module)
{
    const ModuleInfo& info = Modules::info(module);
    setText(info.title);
    setAccessibleName(info.title);
    setAccessibleDescription(info.blurb);
    // Checked carries whether the module is on, so assistive technology reports it; clicks never toggle it.
    makeSelectable(this, QAccessible::CheckBox);
    // Tab focus only, so clicking a card toggles its module without moving keyboard focus onto it.
    setFocusPolicy(Qt::TabFocus);
    // The focus ring is drawn by paintEvent itself rather than by an outside overlay.
    FocusRing::paintedByWidget(this);
    setMinimumHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_symbol = new QLabel(this);
    m_check = new QLabel(this);
    auto* top = new QHBoxLayout;
    top->addWidget(m_symbol);
    top->addStretch(1);
    top->addWidget(m_check);

    auto* title = new QLabel(info.title, this);
    title->setFont(Theme::font(13, QFont::DemiBold));
    auto* blurb = SetupWidgets::textLine(info.blurb, 11.5, Theme::Tone::muted, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addWidget(title);
    layout->addWidget(blurb);
    if (info.needsOnline) {
        Tag* tag = SetupWidgets::needsServiceTag(this);
        tag->setObjectName(QStringLiteral("needsService"));
        layout->addWidget(tag, 0, Qt::AlignLeft);
    }
    layout->addStretch(1);

    // The labels only draw; clicks anywhere on the card reach the card.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Every card starts off; ModulesStep::refresh sets the real state right after construction.
    // Because nextCheckState is empty, setOn is the only thing here that changes the checked
    // state.
    setOn(false);
}

void ModuleCard::setOn(bool on)
{
    // The checked state drives the background and border in paintEvent, and is what assistive
    // technology reports.
    setChecked(on);
    const QString& icon = Modules::info(m_module).icon;
    m_symbol->setPixmap(symbolPixmap(icon, 16, on ? Theme::accent() : Theme::muted(), this));
    m_check->setPixmap(on ? symbolPixmap(QStringLiteral("checkmark.circle.fill"), 13, Theme::accent(), this)
                          : symbolPixmap(QStringLiteral("circle"), 13, Theme::faint(), this));
    setProperty("on", on);
    // Repaints so the border and background follow the new checked state.
    update();
}

void ModuleCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insets by half a pixel so the 1-pixel antialiased border lands on pixel centres and stays
    // wholly inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(isChecked() ? Theme::panelAlt() : Theme::panel());
    QColor border = isChecked() ? Theme::accent() : Theme::line();
    // The accent border of an enabled card is drawn at 70% opacity.
    if (isChecked())
        border.setAlphaF(0.7f);
    painter.setPen(QPen(border, 1.0));
    painter.drawRoundedRect(area, 9.5, 9.5);
    // The ring uses a radius of 10, just outside the card's 9.5.
    if (hasFocus())
        FocusRing::paint(painter, rect(), 10);
}

ModulesStep::ModulesStep(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("modulesPage"));
    QVBoxLayout* layout = stepLayout(this);
    layout->addWidget(OnboardingView::title(
        QStringLiteral("What should I take care of?"),
        QStringLiteral("Pick what's useful. You can add or remove modules any time in Settings."), this));

    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(gridSpacing);
    m_grid->setVerticalSpacing(gridSpacing);
    // Cards are only created and wired here; layOutCards places them in the grid.
    for (Module module : Modules::selectable()) {
        auto* card = new ModuleCard(module, this);
        card->setObjectName(Modules::rawValue(module));
        // A click toggles the module in the state, not the card. The card's look follows on the
        // next refresh().
        connect(card, &QAbstractButton::clicked, this,
                [this, module] { m_state->toggleModuleEnabled(module); });
        m_cards.append(card);
    }
    // Said before the cards, where it is read before the tag is met.
    layout->addWidget(
        SetupWidgets::textLine(SetupWidgets::needsServiceNote(), 11.5, Theme::Tone::muted, this));
    layout->addLayout(m_grid);

    auto* buttons = new QHBoxLayout;
    auto* all = new GhostButton(QStringLiteral("Select all"), QString(), Theme::text(), this);
    all->setObjectName(QStringLiteral("selectAll"));
    auto* clear = new GhostButton(QStringLiteral("Clear"), QString(), Theme::text(), this);
    clear->setObjectName(QStringLiteral("clear"));
    buttons->addWidget(all);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // These go straight to the state; the cards update through refresh() like any other change.
    connect(all, &QAbstractButton::clicked, m_state, &AppState::enableAllModules);
    connect(clear, &QAbstractButton::clicked, m_state, &AppState::disableAllModules);
    new ViewRefresh(m_state, this, [this] { refresh(); });
    // Lays out at the width the page has now; resizeEvent redoes it once the real width is known.
    layOutCards();
    refresh();
}

void ModulesStep::refresh()
{
    const auto& enabled = m_state->profile().enabledModules;
    for (ModuleCard* card : m_cards)
        card->setOn(std::find(enabled.begin(), enabled.end(), card->module()) != enabled.end());
}

void ModulesStep::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutCards();
}

void ModulesStep::layOutCards()
{
    // As many columns of at least the minimum width as fit, with the spacing between them.
    const int columns = std::max(1, (width() + gridSpacing) / (cardMinimumWidth + gridSpacing));
    // Skips the regrid when the count is unchanged. Since m_columns starts at 0, the first call
    // always lays out.
    if (columns == m_columns)
        return;
    // Runs up to the larger of the old and new counts, so columns no longer used lose their
    // stretch. For example, going from 4 to 2 columns resets the stretch of columns 2 and 3 to 0.
    for (int column = 0; column < std::max(columns, m_columns); ++column)
        m_grid->setColumnStretch(column, column < columns ? 1 : 0);
    m_columns = columns;
    // Removing first and re-adding in row-major order keeps catalogue order. With 3 columns, card
    // 4 goes to row 1, column 1.
    for (ModuleCard* card : m_cards)
        m_grid->removeWidget(card);
    for (int i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards[i], i / columns, i % columns);
}

// --- Permissions -----------------------------------------------------------------------------------------

QString PermissionsStep::note(Module module)
{
    // Modules without a case return an empty string, and rebuild then adds no note line for them.
    switch (module) {
    case Module::scheduler:
        return QStringLiteral("The booking page is hosted online so it works while your computer sleeps.");
    case Module::calls:
        return QStringLiteral("The video relay only ever sees encrypted data.");
    case Module::massmail:
        return QStringLiteral("Sends go through your own sending account.");
    case Module::acquisition:
        return QStringLiteral("Searches go through your own Apollo account.");
    default:
        return {};
    }
}

PermissionsStep::PermissionsStep(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("permissionsPage"));
    m_cardsLayout = stepLayout(this);
    m_cardsLayout->addWidget(OnboardingView::title(
        QStringLiteral("How far can I go?"),
        QStringLiteral(
            "For each action: Off, I don't even look. Ask me, I prepare and you approve. Free, I act "
            "on my own. Anything that sends, deletes or pays starts at Ask me."),
        this));
    new ViewRefresh(m_state, this, [this] { refresh(); });
    // Builds the initial cards under the title.
    rebuild();
}

std::vector<Module> PermissionsStep::permissionModules() const
{
    // Keeps the state's tabs() in that order, dropping any module whose info lists no capability.
    std::vector<Module> modules;
    for (Module module : m_state->tabs()) {
        if (!Modules::info(module).capabilities.isEmpty())
            modules.push_back(module);
    }
    return modules;
}

void PermissionsStep::refresh()
{
    // Vector equality: a rebuild happens only when the set or order of modules differs. Otherwise
    // the existing pickers just show levels that may have been changed elsewhere.
    if (permissionModules() != m_modules) {
        rebuild();
        return;
    }
    for (PermissionPicker* picker : m_pickers)
        picker->setLevel(m_state->permission(picker->capability()));
}

void PermissionsStep::rebuild()
{
    // Deleting each card also deletes its child pickers, so m_pickers is only cleared. The title
    // widget is not in m_cardWidgets, so it survives.
    qDeleteAll(m_cardWidgets);
    m_cardWidgets.clear();
    m_pickers.clear();
    m_modules = permissionModules();
    for (Module module : m_modules) {
        const ModuleInfo& info = Modules::info(module);
        auto* card = new Card(this);
        card->setObjectName(info.id);
        QVBoxLayout* content = card->contentLayout();
        content->setSpacing(10);

        auto* heading = new QHBoxLayout;
        heading->setSpacing(6);
        auto* symbol = new QLabel(card);
        symbol->setPixmap(symbolPixmap(info.icon, 13, Theme::text(), this));
        auto* title = new QLabel(info.title, card);
        title->setFont(Theme::font(13, QFont::DemiBold));
        heading->addWidget(symbol);
        heading->addWidget(title);
        heading->addStretch(1);
        content->addLayout(heading);

        const QString warning = note(module);
        if (!warning.isEmpty()) {
            auto* line = SetupWidgets::textLine(warning, 11.5, Theme::Tone::warn, card);
            line->setObjectName(QStringLiteral("note"));
            content->addWidget(line);
        }
        for (const Capability& capability : info.capabilities) {
            // The picker starts at the stored level. Only levelPicked writes to the state, so
            // drawing the page stores nothing.
            auto* picker = new PermissionPicker(capability, m_state->permission(capability), card);
            picker->setObjectName(capability.id);
            connect(picker, &PermissionPicker::levelPicked, this,
                    [this, capability](Permission level) { m_state->setPermission(capability, level); });
            content->addWidget(picker);
            m_pickers.append(picker);
        }
        m_cardsLayout->addWidget(card);
        // Shows the card at once, because a rebuild can happen while the page is already visible.
        card->show();
        m_cardWidgets.append(card);
    }
}

} // namespace nomira
