/*
 * Builds the editor for one budget envelope: a pane header that holds the Delete button, then a
 * Limit section with a category picker and a monthly amount field. Each control writes straight
 * back to the stored envelope through the RecordRef as soon as the user picks or edits. refresh()
 * copies the stored values back into the controls, and the constructor calls it once so the
 * controls start from the record. Delete is handed on to the caller's callback.
 */
#include "modules/budget/EnvelopeInspector.h"

#include "model/AppState.h"

#include "modules/ModuleWidgets.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/PaneHeader.h"
#include "theme/Theme.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace nomira {

EnvelopeInspector::EnvelopeInspector(AppState* state, RecordRef<BudgetEnvelope> envelope,
                                     std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), m_state(state), m_envelope(std::move(envelope)),
      m_category(new ChoiceRow(QStringLiteral("Category"), {})),
      m_limit(new AmountRow(QStringLiteral("Per month"))),
      m_delete(new GhostButton(QStringLiteral("Delete"), QStringLiteral("trash"), Theme::bad()))
{
    // Each option's shown text and value are the same category name, so picked() hands back the
    // category string itself, which is stored as it is.
    QList<ChoiceRow::Option> options;
    for (const QString& name : expenseCategories())
        options.append({name, name});
    m_category->setOptions(options);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(QStringLiteral("Envelope"), m_delete));
    auto* limit = new InspectorSection(QStringLiteral("Limit"));
    limit->addRow(m_category);
    limit->addRow(m_limit);
    layout->addWidget(limit);
    layout->addStretch();

    connect(m_category, &ChoiceRow::picked, this, [this](const QVariant& value) {
        m_envelope.update([&](BudgetEnvelope& e) { e.category = value.toString(); });
    });
    connect(m_limit, &AmountRow::edited, this,
            [this](double value) { m_envelope.update([&](BudgetEnvelope& e) { e.monthlyLimit = value; }); });
    connect(m_delete, &GhostButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });
    nameParts({{m_category, "categoryPicker"}, {m_limit, "limitField"}, {m_delete, "deleteButton"}});
    makeLastTabStop(m_delete, this);
    refresh();
}

void EnvelopeInspector::refresh()
{
    const BudgetEnvelope& envelope = m_envelope.get();
    m_category->setSelection(envelope.category);
    // The amount is shown in the profile's currency, read again at each refresh.
    m_limit->setValue(envelope.monthlyLimit, m_state->profile().currency);
}

} // namespace nomira
