#pragma once

#include "model/Records.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace nomira {

class NumberField;
class ToolButton;

// One line of an invoice in the inspector: description, quantity, unit price (numbers in the current
// locale), the line's amount and a remove button, on a rounded fill. Figures always show whole: where they
// leave the description too little room, it takes a line of its own above them. It reports the
// description's edits and the inspector stores them; the inspector gives the number fields their stores. A
// field with the focus is not rewritten while it is edited.
class InvoiceLineRow : public QWidget {
    Q_OBJECT
public:
    explicit InvoiceLineRow(const QUuid& lineId, QWidget* parent = nullptr);

    QUuid lineId() const { return m_lineId; }
    // The line in the currency: its price with the currency's digits, its amount as it counts in the total.
    void show(const LineItem& line, const QString& currencyCode);

    NumberField* qtyField() const { return m_qty; }
    NumberField* priceField() const { return m_price; }

Q_SIGNALS:
    void descEdited(const QString& text);
    void removeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool fitsOneLine(int rowWidth) const;
    void arrange(bool oneLine);

    QUuid m_lineId;
    // Before the price field, which shows its value as it is made.
    QString m_currency;
    QLineEdit* m_desc;
    NumberField* m_qty;
    NumberField* m_price;
    QLabel* m_amount;
    ToolButton* m_remove;
    QGridLayout* m_layout = nullptr;
    bool m_oneLine = true;
};

} // namespace nomira
