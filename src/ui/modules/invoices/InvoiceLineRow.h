#pragma once

#include "model/Records.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace nomira {

// One line of an invoice in the inspector: description, quantity, unit price (numbers in the current
// locale), the line's amount and a remove button, on a rounded fill. Figures always show whole: where they
// leave the description too little room, it takes a line of its own above them. It reports edits; the
// inspector writes them. A field with the focus is not rewritten while it is edited; a quantity or price that
// is not a number when the user leaves it shows the value it could not replace.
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
    // Only texts that read as a finite number in the locale are reported.
    void qtyEdited(double qty);
    void priceEdited(double price);
    void removeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool fitsOneLine(int rowWidth) const;
    void arrange(bool oneLine);
    QString qtyText() const;
    QString priceText() const;
    void showStoredNumbers();

    QUuid m_lineId;
    QLineEdit* m_desc;
    QLineEdit* m_qty;
    QLineEdit* m_price;
    QLabel* m_amount;
    QToolButton* m_remove;
    QGridLayout* m_layout = nullptr;
    bool m_oneLine = true;
    double m_qtyValue = 0;
    double m_priceValue = 0;
};

} // namespace nomira
