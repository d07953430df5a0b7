#pragma once

#include "model/RecordRef.h"
#include "model/Records.h"

#include <QWidget>

#include <functional>

namespace nomira {

class AppState;
class LedgerOperations;
class GhostButton;
class DateRow;
class TextRow;
class AmountRow;
class ChoiceRow;

// Edits one expense in place: every change goes through the ledger's operations, which book the
// expense's row with it so the books always match the expense list.
class ExpenseInspector : public QWidget {
    Q_OBJECT
public:
    ExpenseInspector(AppState* state, LedgerOperations* ledger, RecordRef<Expense> expense,
                     std::function<void()> onDelete, QWidget* parent = nullptr);

    // Shows the stored expense; a field being edited keeps its text.
    void refresh();

private:
    template <class Change> void edit(Change&& change);

    AppState* m_state;
    LedgerOperations* m_ledger;
    RecordRef<Expense> m_expense;
    TextRow* m_vendor;
    AmountRow* m_amount;
    DateRow* m_date;
    ChoiceRow* m_category;
    TextRow* m_note;
    GhostButton* m_delete;
};

} // namespace nomira
