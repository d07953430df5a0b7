#include "modules/invoices/InvoiceLineRow.h"

#include "model/InvoiceTotals.h"
#include "modules/ModuleWidgets.h"
#include "theme/FieldText.h"
#include "theme/FigureLabel.h"
#include "theme/NumberField.h"
#include "theme/Theme.h"
#include "theme/ToolButton.h"
#include "util/Format.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace nomira {

namespace {

constexpr int qtyWidth = 40;
constexpr int priceWidth = 70;
constexpr int amountWidth = 80;
constexpr int spacing = 6;
// The description keeps room for this many characters beside the figures; with less, it takes a line of
// its own above them.
constexpr int descriptionCharacters = 12;

template <class Field>
Field* plainField(Field* field, const QString& placeholder, const QFont& font, int width)
{
    field->setProperty("chrome", QStringLiteral("plain"));
    field->setPlaceholderText(placeholder);
    field->setFont(font);
    field->setAccessibleName(placeholder);
    if (width > 0)
        field->setFixedWidth(width);
    return field;
}

QString qtyText(double qty, const QLocale& locale)
{
    return locale.toString(qty, 'g', QLocale::FloatingPointShortest);
}

// A number field as wide as its text needs, at least its usual width: a figure is never scrolled out of
// sight.
void fitWidth(QLineEdit* field, int least)
{
    const int needed = field->fontMetrics().horizontalAdvance(field->text()) + 14;
    field->setFixedWidth(std::max(needed, least));
}

} // namespace

InvoiceLineRow::InvoiceLineRow(const QUuid& lineId, QWidget* parent)
    : QWidget(parent), m_lineId(lineId),
      m_desc(plainField(new QLineEdit, QStringLiteral("Description"), Theme::font(12), 0)),
      m_qty(plainField(new NumberField(&qtyText), QStringLiteral("Qty"), Theme::monoFont(12), qtyWidth)),
      // A price may be finer than the currency's minor unit: the field shows the digits the invoice holds.
      m_price(plainField(new NumberField([this](double price, const QLocale& locale) {
                             return unitPriceText(price, m_currency, locale);
                         }),
                         QStringLiteral("Price"), Theme::monoFont(12), priceWidth)),
      // The amount never shrinks: past its room it goes on a second line ("IDR" above the digits).
      m_amount(new FigureLabel(12, QFont::Normal, Theme::Tone::muted, 12)),
      m_remove(new ToolButton(QStringLiteral("minus.circle"), QStringLiteral("Remove line"), false))
{
    m_amount->setFont(Theme::monoFont(12));
    m_amount->setMinimumWidth(amountWidth);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_qty->setAlignment(Qt::AlignRight);
    m_price->setAlignment(Qt::AlignRight);
    m_remove->setCursor(Qt::PointingHandCursor);
    nameParts({{m_desc, "descField"}, {m_amount, "amountLabel"}, {m_remove, "removeButton"}});

    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_layout->setSpacing(spacing);
    arrange(true);

    connect(m_desc, &QLineEdit::textEdited, this, &InvoiceLineRow::descEdited);
    connect(m_remove, &ToolButton::clicked, this, &InvoiceLineRow::removeClicked);
}

void InvoiceLineRow::show(const LineItem& line, const QString& currencyCode)
{
    m_currency = currencyCode;
    showStoredText(m_desc, line.desc);
    m_qty->setValue(line.qty);
    m_price->setValue(line.unitPrice);
    fitWidth(m_qty, qtyWidth);
    fitWidth(m_price, priceWidth);
    m_amount->setText(money(lineAmount(line, currencyCode), currencyCode));
    arrange(fitsOneLine(width()));
}

// Whether the description keeps its room beside the figures at its whole text width.
bool InvoiceLineRow::fitsOneLine(int rowWidth) const
{
    const QMargins margins = m_layout->contentsMargins();
    const int figures = m_qty->width() + m_price->width() + m_amount->sizeHint().width() +
                        m_remove->sizeHint().width() + 4 * spacing;
    const int description = m_desc->fontMetrics().averageCharWidth() * descriptionCharacters;
    return rowWidth - margins.left() - margins.right() - figures >= description;
}

// One line (description, figures, remove), or, where that leaves the description too little, the
// description and the remove button above the figures.
void InvoiceLineRow::arrange(bool oneLine)
{
    if (m_layout->count() > 0 && oneLine == m_oneLine)
        return;
    m_oneLine = oneLine;
    for (QWidget* part :
         {static_cast<QWidget*>(m_desc), static_cast<QWidget*>(m_qty), static_cast<QWidget*>(m_price),
          static_cast<QWidget*>(m_amount), static_cast<QWidget*>(m_remove)})
        m_layout->removeWidget(part);
    const int figuresRow = oneLine ? 0 : 1;
    m_layout->addWidget(m_desc, 0, 0, 1, oneLine ? 1 : 4);
    m_layout->addWidget(m_qty, figuresRow, 1);
    m_layout->addWidget(m_price, figuresRow, 2);
    m_layout->addWidget(m_amount, figuresRow, 3);
    m_layout->addWidget(m_remove, 0, 4);
    m_layout->setColumnStretch(0, oneLine ? 1 : 0);
    m_layout->setColumnStretch(3, oneLine ? 0 : 1);
}

void InvoiceLineRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(fitsOneLine(width()));
}

void InvoiceLineRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintSurface(painter, rect(), 6, Theme::bg(), false);
}

} // namespace nomira
