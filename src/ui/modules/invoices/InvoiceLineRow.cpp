#include "modules/invoices/InvoiceLineRow.h"

#include "theme/FieldText.h"
#include "theme/Icons.h"
#include "theme/Theme.h"
#include "util/TypedInput.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace nomira {

namespace {

constexpr int qtyWidth = 40;
constexpr int priceWidth = 70;
constexpr int amountWidth = 80;
constexpr int figureWidthAtMost = 130;

QLineEdit* plainField(const QString& placeholder, const QFont& font, int width)
{
    auto* field = new QLineEdit;
    field->setProperty("chrome", QStringLiteral("plain"));
    field->setPlaceholderText(placeholder);
    field->setFont(font);
    field->setAccessibleName(placeholder);
    if (width > 0)
        field->setFixedWidth(width);
    return field;
}

// Figures get the width their text needs within bounds, so a wide currency shows whole where it can and the
// description gives way; past the bound a field scrolls and the line total ends in "…" (whole as tooltip).
void fitWidth(QWidget* widget, const QString& text, int least, int most)
{
    const int needed = widget->fontMetrics().horizontalAdvance(text) + 14;
    widget->setFixedWidth(std::clamp(needed, least, most));
}

} // namespace

InvoiceLineRow::InvoiceLineRow(const QUuid& lineId, QWidget* parent)
    : QWidget(parent), m_lineId(lineId),
      m_desc(plainField(QStringLiteral("Description"), Theme::font(12), 0)),
      m_qty(plainField(QStringLiteral("Qty"), Theme::monoFont(12), qtyWidth)),
      m_price(plainField(QStringLiteral("Price"), Theme::monoFont(12), priceWidth)),
      m_amount(Theme::label(QString(), 12, QFont::Normal, Theme::Tone::muted)), m_remove(new QToolButton)
{
    m_amount->setFont(Theme::monoFont(12));
    m_amount->setFixedWidth(amountWidth);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_qty->setAlignment(Qt::AlignRight);
    m_price->setAlignment(Qt::AlignRight);
    m_remove->setAutoRaise(true);
    m_remove->setIcon(Icons::icon(QStringLiteral("minus.circle"), Theme::faint(), 14));
    m_remove->setAccessibleName(QStringLiteral("Remove line"));
    m_remove->setToolTip(QStringLiteral("Remove line"));
    m_remove->setCursor(Qt::PointingHandCursor);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addWidget(m_desc, 1);
    layout->addWidget(m_qty);
    layout->addWidget(m_price);
    layout->addWidget(m_amount);
    layout->addWidget(m_remove);

    connect(m_desc, &QLineEdit::textEdited, this, &InvoiceLineRow::descEdited);
    const auto number = [this](QLineEdit* field, double InvoiceLineRow::*stored,
                               void (InvoiceLineRow::*signal)(double)) {
        connect(field, &QLineEdit::textEdited, this, [this, stored, signal](const QString& text) {
            if (const auto value = readNumber(text)) {
                this->*stored = *value;
                Q_EMIT(this->*signal)(*value);
            }
        });
        // Text that is not a number gives way to the value it could not replace.
        connect(field, &QLineEdit::editingFinished, this, &InvoiceLineRow::showStoredNumbers);
    };
    number(m_qty, &InvoiceLineRow::m_qtyValue, &InvoiceLineRow::qtyEdited);
    number(m_price, &InvoiceLineRow::m_priceValue, &InvoiceLineRow::priceEdited);
    connect(m_remove, &QToolButton::clicked, this, &InvoiceLineRow::removeClicked);
}

void InvoiceLineRow::show(const LineItem& line, const QString& amount)
{
    m_qtyValue = line.qty;
    m_priceValue = line.unitPrice;
    showStoredText(m_desc, line.desc);
    showStoredText(m_qty, qtyText());
    showStoredText(m_price, priceText());
    fitWidth(m_qty, m_qty->text(), qtyWidth, figureWidthAtMost);
    fitWidth(m_price, m_price->text(), priceWidth, figureWidthAtMost);
    fitWidth(m_amount, amount, amountWidth, figureWidthAtMost);
    const QString shown = m_amount->fontMetrics().elidedText(amount, Qt::ElideRight, m_amount->width() - 2);
    m_amount->setText(shown);
    m_amount->setToolTip(shown == amount ? QString() : amount);
}

QString InvoiceLineRow::qtyText() const
{
    return QLocale().toString(m_qtyValue, 'g', QLocale::FloatingPointShortest);
}

QString InvoiceLineRow::priceText() const
{
    return QLocale().toString(m_priceValue, 'f', 2);
}

void InvoiceLineRow::showStoredNumbers()
{
    for (auto [field, text] : {std::pair{m_qty, qtyText()}, std::pair{m_price, priceText()}}) {
        if (!readNumber(field->text()))
            field->setText(text);
    }
}

void InvoiceLineRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintSurface(painter, rect(), 6, Theme::bg(), false);
}

} // namespace nomira
