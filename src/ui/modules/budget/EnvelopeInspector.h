#pragma once

#include "model/RecordRef.h"
#include "model/Records.h"

#include <QWidget>

#include <functional>

namespace nomira {

class GhostButton;
class IMoney;
class IPicker;

// Edits one budget envelope in place: its category and its monthly limit, each written at once.
class EnvelopeInspector : public QWidget {
    Q_OBJECT
public:
    EnvelopeInspector(RecordRef<BudgetEnvelope> envelope, std::function<void()> onDelete,
                      QWidget* parent = nullptr);

    QUuid envelopeId() const { return m_envelope.id(); }
    void refresh();

    IPicker* categoryPicker() const { return m_category; }
    IMoney* limitField() const { return m_limit; }
    GhostButton* deleteButton() const { return m_delete; }

private:
    RecordRef<BudgetEnvelope> m_envelope;
    IPicker* m_category;
    IMoney* m_limit;
    GhostButton* m_delete;
};

} // namespace nomira
