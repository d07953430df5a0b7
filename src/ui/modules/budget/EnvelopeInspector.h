#pragma once

#include "model/RecordRef.h"
#include "model/Records.h"

#include <QWidget>

#include <functional>

namespace nomira {

class AppState;
class GhostButton;
class AmountRow;
class ChoiceRow;

// Edits one budget envelope in place: its category and its monthly limit, each written at once.
class EnvelopeInspector : public QWidget {
    Q_OBJECT
public:
    EnvelopeInspector(AppState* state, RecordRef<BudgetEnvelope> envelope, std::function<void()> onDelete,
                      QWidget* parent = nullptr);

    void refresh();

private:
    AppState* m_state;
    RecordRef<BudgetEnvelope> m_envelope;
    ChoiceRow* m_category;
    AmountRow* m_limit;
    GhostButton* m_delete;
};

} // namespace nomira
