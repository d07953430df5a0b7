#pragma once

#include "model/Records.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace nomira {

// One line of an invoice in the inspector: description, quantity, unit price (numbers in the current
// locale), the line's amount and a remove button, on a rounded fill. It reports edits; the inspector
// writes them. A field with the focus is never rewritten.
class InvoiceLineRow : public QWidget {
    Q_OBJECT
public:
    explicit InvoiceLineRow(const QUuid& lineId, QWidget* parent = nullptr);

    QUuid lineId() const { return m_lineId; }
    void show(const LineItem& line, const QString& amount);

    QLineEdit* descField() const { return m_desc; }
    QLineEdit* qtyField() const { return m_qty; }
    QLineEdit* priceField() const { return m_price; }
    QLabel* amountLabel() const { return m_amount; }
    QToolButton* removeButton() const { return m_remove; }

Q_SIGNALS:
    void descEdited(const QString& text);
    // Only texts that read as a number in the locale are reported.
    void qtyEdited(double qty);
    void priceEdited(double price);
    void removeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUuid m_lineId;
    QLineEdit* m_desc;
    QLineEdit* m_qty;
    QLineEdit* m_price;
    QLabel* m_amount;
    QToolButton* m_remove;
};

} // namespace nomira
