#pragma once

#include "model/RecordRef.h"
#include "model/Records.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace nomira {

class AppState;
class RecordOperations;
class LedgerOperations;
class GhostButton;
class TextRow;
class ChoiceRow;

// Edits one client in place (every keystroke is written through the binding and saved), asks the local
// model for a short read of the relationship, lists the client's invoices and latest meetings and
// mail, starts a new invoice for the client, and deletes it. The read belongs to this pane: a pane for
// another client starts without it, and a read that ends after its pane is gone is dropped.
class ContactInspector : public QWidget {
    Q_OBJECT
public:
    static constexpr int activityLimit = 5;

    ContactInspector(AppState* state, RecordOperations* records, LedgerOperations* ledger,
                     RecordRef<Contact> contact, std::function<void()> onDelete, QWidget* parent = nullptr);

    QUuid contactId() const { return m_contact.id(); }
    // Shows the stored client and what links to it; a field being edited keeps its text.
    void refresh();
    QCoro::Task<void> summarize();

private:
    void refreshMoney();
    void refreshActivity();
    void showBrief();

    AppState* m_state;
    RecordOperations* m_records;
    LedgerOperations* m_ledger;
    RecordRef<Contact> m_contact;
    QString m_briefText;
    bool m_busy = false;

    TextRow* m_name;
    TextRow* m_company;
    TextRow* m_email;
    TextRow* m_phone;
    ChoiceRow* m_stage;
    QLabel* m_brief;
    GhostButton* m_summarize;
    QWidget* m_money;
    GhostButton* m_newInvoice;
    QWidget* m_activity;
    TextRow* m_notes;
    GhostButton* m_delete;
    // What the money and activity sections show now, to make their rows again only when it changes.
    std::optional<QStringList> m_moneyShown;
    std::optional<QStringList> m_activityShown;
};

} // namespace nomira
