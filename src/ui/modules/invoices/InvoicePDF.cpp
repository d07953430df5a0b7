#include "modules/invoices/InvoicePDF.h"

#include "model/InvoiceTotals.h"
#include "theme/Theme.h"
#include "util/Format.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <vector>

namespace nomira::InvoicePDF {

namespace {

constexpr qreal pageWidth = 612;
constexpr qreal pageHeight = 792;
constexpr qreal margin = 48;
constexpr qreal contentWidth = pageWidth - 2 * margin;
constexpr qreal contentBottom = pageHeight - margin;
constexpr qreal blockGap = 18;
constexpr qreal cellGap = 8;
constexpr qreal cellPadding = 6;
constexpr qreal qtyWidth = 50;
constexpr qreal priceWidth = 80;
constexpr qreal amountWidth = 90;
constexpr qreal descWidth = contentWidth - qtyWidth - priceWidth - amountWidth - 3 * cellGap;

const QColor ink(0, 0, 0);
const QColor secondary(110, 110, 115);
const QColor rule(205, 205, 210);

// The theme's faces at sizes in points (the page is drawn at 72 dots per inch). Without shaping: the
// interface face's contextual forms (a hyphen between figures) have no character of their own, and would
// copy out of the PDF as spaces.
QFont forPage(QFont font, qreal points)
{
    font.setPointSizeF(points);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QFont pageFont(qreal points, QFont::Weight weight = QFont::Normal)
{
    return forPage(Theme::font(points, weight), points);
}

QFont monoPageFont(qreal points)
{
    return forPage(Theme::monoFont(points), points);
}

QString number(double value)
{
    return QLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

// A text broken into lines of at most `width`, keeping its own line breaks.
class Paragraph {
public:
    // Metrics are those of the page (72 dots per inch), not of the screen.
    Paragraph(const QString& text, const QFont& font, qreal width, QPaintDevice* page)
        : m_layout(QString(), font, page)
    {
        QString shown = text;
        shown.replace(u'\n', QChar::LineSeparator);
        m_layout.setText(shown);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_layout.setTextOption(option);
        m_layout.beginLayout();
        qreal y = 0;
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        m_layout.endLayout();
        m_lineHeight = QFontMetricsF(font, page).height();
    }

    int lineCount() const { return m_layout.lineCount(); }
    // An empty text still takes one line, so its row keeps its height.
    qreal height(int from, int to) const
    {
        if (lineCount() == 0)
            return m_lineHeight;
        return m_layout.lineAt(to - 1).rect().bottom() - m_layout.lineAt(from).rect().top();
    }
    qreal lineHeight(int index) const { return lineCount() ? m_layout.lineAt(index).height() : m_lineHeight; }
    void draw(QPainter& painter, QPointF topLeft, int from, int to) const
    {
        if (lineCount() == 0)
            return;
        const qreal shift = m_layout.lineAt(from).rect().top();
        for (int i = from; i < to; ++i)
            m_layout.lineAt(i).draw(&painter, topLeft - QPointF(0, shift));
    }

private:
    QTextLayout m_layout;
    qreal m_lineHeight = 0;
};

class PageWriter {
public:
    PageWriter(QPdfWriter& writer, QPainter& painter) : m_writer(writer), m_painter(painter) {}

    qreal y() const { return m_y; }
    void advance(qreal dy) { m_y += dy; }
    qreal room() const { return contentBottom - m_y; }
    void newPage()
    {
        m_writer.newPage();
        m_painter.fillRect(QRectF(0, 0, pageWidth, pageHeight), Qt::white);
        m_y = margin;
    }

    // One line of text in a box of the given width at x, aligned; returns its height.
    qreal text(const QString& text, const QFont& font, const QColor& color, qreal x, qreal width,
               Qt::Alignment align, qreal top)
    {
        m_painter.setFont(font);
        m_painter.setPen(color);
        const qreal height = QFontMetricsF(font, &m_writer).height();
        m_painter.drawText(QRectF(x, top, width, height), int(align | Qt::AlignTop) | Qt::TextSingleLine,
                           text);
        return height;
    }

    void horizontalRule()
    {
        m_painter.setPen(QPen(rule, 0.75));
        m_painter.drawLine(QPointF(margin, m_y), QPointF(margin + contentWidth, m_y));
    }

    QPainter& painter() { return m_painter; }
    QPaintDevice* device() { return &m_writer; }
    qreal lineHeight(const QFont& font) { return QFontMetricsF(font, &m_writer).height(); }

private:
    QPdfWriter& m_writer;
    QPainter& m_painter;
    qreal m_y = margin;
};

struct Line {
    QString text;
    QFont font;
    QColor color;
};

// A column of lines `spacing` apart; returns its height.
qreal column(PageWriter& page, const std::vector<Line>& lines, qreal spacing, Qt::Alignment align, qreal top)
{
    qreal y = top;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            y += spacing;
        y += page.text(lines[i].text, lines[i].font, lines[i].color, margin, contentWidth, align, y);
    }
    return y - top;
}

// Two columns at the left and right edges, top-aligned; the cursor moves below the taller one.
void twoColumns(PageWriter& page, const std::vector<Line>& left, const std::vector<Line>& right)
{
    const qreal leftHeight = column(page, left, 2, Qt::AlignLeft, page.y());
    const qreal rightHeight = column(page, right, 2, Qt::AlignRight, page.y());
    page.advance(std::max(leftHeight, rightHeight));
}

void tableHeader(PageWriter& page)
{
    const QFont font = pageFont(9, QFont::DemiBold);
    const qreal top = page.y() + cellPadding;
    qreal x = margin;
    qreal height =
        page.text(QStringLiteral("Description"), font, secondary, x, descWidth, Qt::AlignLeft, top);
    x += descWidth + cellGap;
    page.text(QStringLiteral("Qty"), font, secondary, x, qtyWidth, Qt::AlignRight, top);
    x += qtyWidth + cellGap;
    page.text(QStringLiteral("Price"), font, secondary, x, priceWidth, Qt::AlignRight, top);
    x += priceWidth + cellGap;
    page.text(QStringLiteral("Amount"), font, secondary, x, amountWidth, Qt::AlignRight, top);
    page.advance(height + 2 * cellPadding);
    page.horizontalRule();
}

// One item row; a description taller than the room left goes on over the next pages, its cells with
// its first part.
void itemRow(PageWriter& page, const LineItem& item, const QString& currency)
{
    const QFont font = pageFont(10.5);
    const Paragraph description(item.desc, font, descWidth, page.device());
    const int lines = std::max(1, description.lineCount());
    int from = 0;
    bool cellsDrawn = false;
    bool freshPage = false;
    while (from < lines) {
        // Lines that fit the room left; at least one on a fresh page.
        int to = from;
        while (to < lines && 2 * cellPadding + description.height(from, to + 1) <= page.room())
            ++to;
        if (to == from) {
            if (!freshPage) {
                page.newPage();
                tableHeader(page);
                freshPage = true;
                continue;
            }
            to = from + 1;
        }
        freshPage = false;
        const qreal top = page.y() + cellPadding;
        page.painter().setPen(ink);
        description.draw(page.painter(), QPointF(margin, top), from, std::min(to, description.lineCount()));
        if (!cellsDrawn) {
            qreal x = margin + descWidth + cellGap;
            page.text(number(item.qty), font, ink, x, qtyWidth, Qt::AlignRight, top);
            x += qtyWidth + cellGap;
            page.text(money(item.unitPrice, currency), font, ink, x, priceWidth, Qt::AlignRight, top);
            x += priceWidth + cellGap;
            page.text(money(lineAmount(item), currency), font, ink, x, amountWidth, Qt::AlignRight, top);
            cellsDrawn = true;
        }
        page.advance(description.height(from, to) + 2 * cellPadding);
        if (to >= lines)
            page.horizontalRule();
        from = to;
    }
}

qreal columnHeight(PageWriter& page, const std::vector<Line>& lines, qreal spacing)
{
    qreal height = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        height += (i > 0 ? spacing : 0) + page.lineHeight(lines[i].font);
    return height;
}

void draw(PageWriter& page, const Invoice& invoice, const Profile& profile)
{
    const QString& currency = profile.currency;
    QFont heading = pageFont(22, QFont::ExtraBold);
    heading.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    twoColumns(
        page,
        {{profile.userName, pageFont(20, QFont::Bold), ink}, {profile.mail.email, pageFont(10), secondary}},
        {{QStringLiteral("INVOICE"), heading, ink}, {invoice.number, monoPageFont(12), ink}});
    page.advance(blockGap);
    twoColumns(page,
               {{QStringLiteral("Bill to"), pageFont(9, QFont::DemiBold), secondary},
                {invoice.clientName, pageFont(12, QFont::DemiBold), ink},
                {invoice.clientEmail, pageFont(10), ink}},
               {{QStringLiteral("Issued ") + shortDate(invoice.issued), pageFont(10), ink},
                {QStringLiteral("Due ") + shortDate(invoice.due), pageFont(10, QFont::DemiBold), ink}});
    page.advance(blockGap);

    // The closing line keeps its place at the bottom of the last page.
    const QFont closingFont = pageFont(10);
    const qreal closingHeight = page.lineHeight(closingFont);

    tableHeader(page);
    for (const LineItem& item : invoice.items)
        itemRow(page, item, currency);

    const InvoiceTotals totals = invoiceTotals(invoice);
    std::vector<Line> totalLines = {
        {QStringLiteral("Subtotal ") + money(totals.subtotal, currency), pageFont(10), ink}};
    if (invoice.taxRate > 0)
        totalLines.push_back({QStringLiteral("Tax ") + number(invoice.taxRate) + QStringLiteral("% ") +
                                  money(totals.tax, currency),
                              pageFont(10), ink});
    totalLines.push_back(
        {QStringLiteral("Total ") + money(totals.total, currency), pageFont(14, QFont::Bold), ink});
    const qreal totalsHeight = columnHeight(page, totalLines, 4);
    if (blockGap + totalsHeight > page.room())
        page.newPage();
    else
        page.advance(blockGap);
    column(page, totalLines, 4, Qt::AlignRight, page.y());
    page.advance(totalsHeight);

    if (!invoice.notes.isEmpty()) {
        const Paragraph notes(invoice.notes, pageFont(10), contentWidth, page.device());
        page.painter().setPen(secondary);
        int from = 0;
        bool first = true;
        while (from < notes.lineCount()) {
            const qreal gap = first ? blockGap : 0;
            int to = from;
            while (to < notes.lineCount() && gap + notes.height(from, to + 1) <= page.room())
                ++to;
            if (to == from && page.y() > margin) {
                page.newPage();
                first = false;
                continue;
            }
            to = std::max(to, from + 1);
            page.advance(gap);
            page.painter().setPen(secondary);
            notes.draw(page.painter(), QPointF(margin, page.y()), from, to);
            page.advance(notes.height(from, to));
            from = to;
            first = false;
        }
    }

    if (blockGap + closingHeight > page.room())
        page.newPage();
    page.text(QStringLiteral("Thank you."), closingFont, secondary, margin, contentWidth, Qt::AlignLeft,
              contentBottom - closingHeight);
}

} // namespace

std::optional<QByteArray> render(const Invoice& invoice, const Profile& profile)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(pageWidth, pageHeight), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setCreator(QString());
        QPainter painter;
        if (!painter.begin(&writer))
            return std::nullopt;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(0, 0, pageWidth, pageHeight), Qt::white);
        PageWriter page(writer, painter);
        draw(page, invoice, profile);
        if (!painter.end())
            return std::nullopt;
    }
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace nomira::InvoicePDF
