/*
 * Builds the budget screen: four figures for the month on the left, a pooled list of envelope
 * cards in the middle, and the selected envelope's inspector, which m_inspectorPane places into
 * m_panes. refresh() runs the summary, the cards and the inspector in that order, while select()
 * redraws only the cards and the inspector. The figures are recomputed from the profile with
 * Clock::now() on every refresh. An envelope is removed through its inspector's callback, which
 * afterwards moves focus to a nearby card or to the add button.
 */
#include "modules/budget/BudgetView.h"

#include "model/AppState.h"
#include "model/MoneyFigures.h"
#include "modules/ModuleWidgets.h"
#include "modules/NewRecordFocus.h"
#include "modules/budget/EnvelopeInspector.h"
#include "operations/RecordOperations.h"
#include "theme/Divider.h"
#include "theme/EmptyState.h"
#include "theme/FigureLabel.h"
#include "theme/GhostButton.h"
#include "theme/PaneHeader.h"
#include "theme/ThreePane.h"
#include "theme/ViewRefresh.h"
#include "util/Clock.h"
#include "util/Format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nomira {

BudgetView::BudgetView(AppState* state, RecordOperations* records, QWidget* parent)
    : QWidget(parent), m_state(state), m_records(records)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The third pane starts empty; refreshInspector() fills it through
    // m_inspectorPane.show(m_panes, ...).
    m_panes = new ThreePane(240, 320, buildSide(), buildMain(), nullptr);
    layout->addWidget(m_panes);
    nameParts({{m_income, "incomeValue"},
               {m_spent, "spentValue"},
               {m_budget, "budgetValue"},
               {m_left, "leftValue"},
               {m_add, "addEnvelopeButton"},
               {m_empty, "emptyList"}});

    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

QWidget* BudgetView::buildSide()
{
    auto* side = new QWidget;
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(QStringLiteral("This month")));
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(14, 14, 14, 14);
    rows->setSpacing(10);
    // Each row returns its right-aligned value label, which refreshSummary() fills.
    const auto addRow = [&](const QString& title) {
        auto* row = new QHBoxLayout;
        row->addWidget(Theme::label(title, 12, QFont::Normal, Theme::Tone::muted));
        auto* value = new FigureLabel(13, QFont::DemiBold, Theme::Tone::text);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value, 1);
        rows->addLayout(row);
        return value;
    };
    m_income = addRow(QStringLiteral("Income"));
    m_spent = addRow(QStringLiteral("Spent"));
    m_budget = addRow(QStringLiteral("Budget"));
    m_left = addRow(QStringLiteral("Left"));
    layout->addLayout(rows);
    layout->addStretch();
    return side;
}

QWidget* BudgetView::buildMain()
{
    auto* main = new QWidget;
    auto* layout = new QVBoxLayout(main);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 14, 14, 14);
    header->addWidget(Theme::label(QStringLiteral("Envelopes"), 15, QFont::DemiBold, Theme::Tone::text));
    header->addStretch();
    m_add = new GhostButton(QStringLiteral("Add envelope"), QStringLiteral("plus"), Theme::text());
    header->addWidget(m_add);
    layout->addLayout(header);
    layout->addWidget(new Divider);

    m_empty = new EmptyState(QStringLiteral("chart.pie"), QStringLiteral("No budget yet"),
                             QStringLiteral("Add an envelope per category. Nomira fills the bars from your "
                                            "expenses, automatically."));
    layout->addWidget(m_empty, 1);

    auto* cards = new QWidget;
    auto* cardsLayout = new QVBoxLayout(cards);
    cardsLayout->setContentsMargins(14, 14, 14, 14);
    cardsLayout->setSpacing(10);
    cardsLayout->addStretch();
    // The click handler reads the card's id when the click happens, so a reused card selects
    // whichever envelope it currently shows.
    m_cards.emplace(cardsLayout, 0, [this] {
        auto* card = new EnvelopeCard;
        card->setObjectName(QStringLiteral("envelopeCard"));
        connect(card, &EnvelopeCard::clicked, this, [this, card] { select(card->look().id); });
        return card;
    });
    layout->addWidget(paneScrollArea(cards, true, main), 1);

    connect(m_add, &GhostButton::clicked, this, &BudgetView::addEnvelope);
    return main;
}

void BudgetView::select(const QUuid& id)
{
    // The id is not checked against the profile; refreshInspector() looks it up.
    m_selectedId = id;
    refreshCards();
    refreshInspector();
}

void BudgetView::addEnvelope()
{
    // Selecting first creates the new envelope's inspector, so focusNewRecord has content to
    // focus.
    select(m_records->addEnvelope());
    focusNewRecord(m_inspectorPane.content());
}

void BudgetView::refresh()
{
    refreshSummary();
    refreshCards();
    refreshInspector();
}

void BudgetView::refreshSummary()
{
    const Profile& profile = m_state->profile();
    const BudgetMonth month = BudgetMonth::compute(profile, Clock::now());
    const auto show = [&](QLabel* label, double value, Theme::Tone tone) {
        label->setText(money(value, profile.currency));
        Theme::setTone(label, tone);
    };
    show(m_income, month.income, Theme::Tone::good);
    // Spending turns bad only when it exceeds a positive limit. With a limit of 0, spending 50
    // stays in the text tone.
    show(m_spent, month.spentAll,
         month.spentAll > month.limit && month.limit > 0 ? Theme::Tone::bad : Theme::Tone::text);
    show(m_budget, month.limit, Theme::Tone::muted);
    // Left is the limit minus spending: accent while spending is within the limit, bad otherwise.
    // With a limit of 0 and spending of 50, it shows −50 in bad.
    show(m_left, month.limit - month.spentAll,
         month.spentAll <= month.limit ? Theme::Tone::accent : Theme::Tone::bad);
}

void BudgetView::refreshCards()
{
    const Profile& profile = m_state->profile();
    const QDateTime now = Clock::now();
    m_empty->setVisible(profile.budgets.empty());
    int index = 0;
    for (const BudgetEnvelope& envelope : profile.budgets) {
        // This is the spending in the envelope's category for the month of now, in the profile's
        // currency.
        const double spent = BudgetMonth::spent(profile.expenses, envelope.category, now, profile.currency);
        // Card i shows envelope i; cards are reused from the pool by index.
        m_cards->at(index++)->setLook({envelope.id, envelope.category,
                                       money(spent, profile.currency) + QStringLiteral(" of ") +
                                           money(envelope.monthlyLimit, profile.currency),
                                       BudgetMonth::ratio(spent, envelope.monthlyLimit),
                                       envelope.id == m_selectedId});
    }
    // Receives the number of envelopes shown, so the pool keeps a card for each of them.
    m_cards->trim(index);
}

void BudgetView::refreshInspector()
{
    // With no selection, show() receives std::nullopt.
    auto binding = m_selectedId ? m_state->binding(&Profile::budgets, *m_selectedId) : std::nullopt;
    m_inspectorPane.show(m_panes, std::move(binding), [this](auto envelope) {
        const QUuid id = envelope.id();
        // The removal callback captures the id rather than the envelope, and finds the card's row
        // before removing it so focus can move to a neighbour.
        return new EnvelopeInspector(m_state, std::move(envelope), [this, id] {
            const int row =
                m_cards->indexWhere([&](const EnvelopeCard* card) { return card->look().id == id; });
            // The selection is cleared before removal, so the refresh() that follows does not look
            // up the removed envelope.
            m_selectedId.reset();
            m_state->remove(&Profile::budgets, id);
            refresh();
            // When no card can take focus after the removal, focus goes to the add button.
            if (!m_cards->focusAfterRemoval(row))
                m_add->setFocus(Qt::OtherFocusReason);
        });
    });
}

} // namespace nomira
