#pragma once

#include "modules/RecordPane.h"
#include "modules/RowPool.h"
#include "modules/budget/EnvelopeCard.h"

#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace nomira {

class AppState;
class RecordOperations;
class EmptyState;
class EnvelopeInspector;
class GhostButton;
class ThreePane;

// The Budget module: this month's income, spending, budget and what is left on the left; one card per
// envelope in the middle; the selected envelope's inspector on the right. "This month" is the local
// calendar month of the clock at each redraw. The view never touches expenses, invoices or the ledger.
class BudgetView : public QWidget {
    Q_OBJECT
public:
    BudgetView(AppState* state, RecordOperations* records, QWidget* parent = nullptr);

    std::optional<QUuid> selectedId() const { return m_selectedId; }
    void select(const QUuid& id);
    // A new "Software" envelope with a limit of 0, appended and selected.
    void addEnvelope();

private:
    QWidget* buildSide();
    QWidget* buildMain();
    void refresh();
    void refreshSummary();
    void refreshCards();
    void refreshInspector();

    AppState* m_state;
    RecordOperations* m_records;
    std::optional<QUuid> m_selectedId;

    QLabel* m_income = nullptr;
    QLabel* m_spent = nullptr;
    QLabel* m_budget = nullptr;
    QLabel* m_left = nullptr;
    GhostButton* m_add = nullptr;
    EmptyState* m_empty = nullptr;
    std::optional<RowPool<EnvelopeCard>> m_cards;
    ThreePane* m_panes = nullptr;
    RecordPane<EnvelopeInspector> m_inspectorPane{PaneSlot::inspector, PaneFrame::bare,
                                                  QStringLiteral("chart.pie"),
                                                  QStringLiteral("Pick an envelope")};
};

} // namespace nomira
