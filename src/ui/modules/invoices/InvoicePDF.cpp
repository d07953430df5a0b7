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
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>

#include <unicode/ubidi.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace nomira::InvoicePDF {

namespace {

constexpr qreal pageWidth = 612;
constexpr qreal pageHeight = 792;
constexpr qreal margin = 48;
constexpr qreal contentWidth = pageWidth - 2 * margin;
constexpr qreal contentBottom = pageHeight - margin;
constexpr qreal blockGap = 18;
constexpr qreal columnGap = 16;
constexpr qreal cellGap = 8;
constexpr qreal cellPadding = 6;
constexpr qreal minQtyWidth = 50;
constexpr qreal minPriceWidth = 80;
constexpr qreal minAmountWidth = 90;
// The description keeps at least this much when figures are very wide; past that the figures wrap too.
constexpr qreal minDescriptionWidth = 72;
constexpr qreal unlimitedWidth = 1e6;

const QColor ink(0, 0, 0);
const QColor secondary(110, 110, 115);
const QColor rule(205, 205, 210);

// The theme's faces at sizes in points (the page is drawn at 72 dots per inch).
QFont pageFont(qreal points, QFont::Weight weight = QFont::Normal)
{
    QFont font = Theme::font(points, weight);
    font.setPointSizeF(points);
    return font;
}

QFont monoPageFont(qreal points)
{
    QFont font = Theme::monoFont(points);
    font.setPointSizeF(points);
    return font;
}

QString number(double value)
{
    return QLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

// Whether a character takes a different form by its neighbours (joining, conjuncts, reordering); marks
// follow the character they sit on.
bool needsShaping(char32_t c, bool previous)
{
    switch (QChar::script(c)) {
    case QChar::Script_Inherited:
        return previous;
    case QChar::Script_Common:
        // Tatweel and the joiners carry the joining of the letters around them.
        return QChar::joiningType(c) != QChar::Joining_None;
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
        return false;
    default:
        return true;
    }
}

// A Thai mark, or the sara am that follows its consonant as one: they belong to the consonant before them.
bool thaiMark(char16_t c)
{
    return (c >= 0x0E31 && c <= 0x0E3A && c != 0x0E32) || (c >= 0x0E47 && c <= 0x0E4E);
}

// Whether a Thai consonant and the marks after it need the face's shaping: its plain glyphs suffice (and
// copy out of the PDF as typed, where shaped ones copy as private-use characters) except for a mark above a
// tall consonant, a mark below one with a tail, and a tone mark over sara am, which the shaping moves.
bool thaiClusterNeedsShaping(const QString& text, qsizetype start)
{
    const char16_t base = text.at(start).unicode();
    const bool tall = base == 0x0E1B || base == 0x0E1D || base == 0x0E1F || base == 0x0E2C;
    const bool tailed = base == 0x0E0D || base == 0x0E0E || base == 0x0E0F || base == 0x0E10;
    bool above = false;
    bool below = false;
    bool tone = false;
    for (qsizetype i = start + 1; i < text.size() && thaiMark(text.at(i).unicode()); ++i) {
        const char16_t mark = text.at(i).unicode();
        below = below || (mark >= 0x0E38 && mark <= 0x0E3A);
        above = above || !(mark >= 0x0E38 && mark <= 0x0E3A);
        if (mark == 0x0E33 && tone)
            return true;
        tone = tone || (mark >= 0x0E48 && mark <= 0x0E4C);
    }
    return (tall && above) || (tailed && below);
}

// The bidirectional level of each UTF-16 unit of `text`, its paragraph's direction taken from its first
// strong character as the layout takes it; none when the text has no right-to-left character at all.
std::vector<UBiDiLevel> bidiLevels(const QString& text)
{
    const bool rightToLeft = std::any_of(text.begin(), text.end(), [](QChar c) {
        const QChar::Direction direction = c.direction();
        return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirRLE ||
               direction == QChar::DirRLO || direction == QChar::DirRLI;
    });
    if (!rightToLeft)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), &ubidi_close);
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                  UBIDI_DEFAULT_LTR, nullptr, &status);
    const UBiDiLevel* levels = U_SUCCESS(status) ? ubidi_getLevels(bidi.get(), &status) : nullptr;
    if (!levels || U_FAILURE(status))
        return {};
    return {levels, levels + text.size()};
}

// The runs drawn without shaping: everything outside scripts that need it and outside right-to-left
// runs. The interface face swaps in contextual forms (a hyphen between figures or capitals, "->" as an
// arrow, brackets around capitals) whose glyphs have no character of their own, so shaped they would copy
// out of the PDF changed or as spaces. A run that reads right to left stays shaped: shaping mirrors its
// brackets, so "(3)" in Arabic text opens on the right as on screen.
QList<QTextLayout::FormatRange> unshapedRuns(const QString& text)
{
    QTextCharFormat unshaped;
    unshaped.setFontStyleStrategy(QFont::PreferNoShaping);
    const std::vector<UBiDiLevel> levels = bidiLevels(text);
    QList<QTextLayout::FormatRange> runs;
    bool shaped = false;
    bool thaiShaped = false;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        ++i;
        const bool thai = QChar::script(c) == QChar::Script_Thai;
        if (thai && !thaiMark(char16_t(c)))
            thaiShaped = thaiClusterNeedsShaping(text, start);
        shaped = (thai ? thaiShaped : needsShaping(c, shaped)) ||
                 (!levels.empty() && levels[size_t(start)] % 2 == 1);
        if (shaped)
            continue;
        if (!runs.isEmpty() && runs.last().start + runs.last().length == start)
            runs.last().length += int(i - start);
        else
            runs.append({int(start), int(i - start), unshaped});
    }
    return runs;
}

// Whether one of the theme's faces draws `c` with outlines. Only those faces are asked, not the system's
// own fallback, which may pick a colour emoji face whose bitmaps a PDF cannot hold.
bool drawnByTheme(char32_t c)
{
    static const std::vector<QRawFont> faces = [] {
        std::vector<QRawFont> found;
        for (const QString& family :
             QStringList{QStringLiteral("Inter"), QStringLiteral("DejaVu Sans Mono")} +
                 Theme::fallbackFamilies()) {
            QRawFont face = QRawFont::fromFont(QFont(family));
            if (face.isValid() && face.familyName() == family)
                found.push_back(face);
        }
        return found;
    }();
    return std::any_of(faces.begin(), faces.end(),
                       [c](const QRawFont& face) { return face.supportsCharacter(c); });
}

// Whether `c` shows as a glyph of its own: not a space, a control, a format character or a variation
// selector, which take no glyph or change their neighbour's.
bool printsAGlyph(char32_t c)
{
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
        return false;
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return false;
    default:
        return true;
    }
}

// The text with every character that no face of the theme draws replaced by U+FFFD, so the reader sees
// that something is missing where the page would otherwise show a blank or a box.
QString printable(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (printsAGlyph(c) && !drawnByTheme(c))
            shown += QChar(QChar::ReplacementCharacter);
        else
            shown += QString::fromUcs4(&c, 1);
    }
    return shown;
}

// A text broken into lines of at most `width`, aligned within it, keeping its own line breaks; a word
// wider than the line breaks anywhere, so nothing reaches past the width. Each of its paragraphs (the text
// between line breaks) runs in the direction of its first strong character, as a text field shows it, and
// `align` follows that direction unless it is absolute.
class Paragraph {
public:
    // Metrics are those of the page (72 dots per inch), not of the screen.
    Paragraph(const QString& text, const QFont& font, qreal width, Qt::Alignment align, QPaintDevice* page)
    {
        qreal y = 0;
        for (const QString& part : printable(text).split(u'\n')) {
            QTextLayout& layout = m_layouts.emplace_back(part, font, page);
            layout.setFormats(unshapedRuns(part));
            const Qt::LayoutDirection direction = part.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
            QTextOption option(QStyle::visualAlignment(direction, align));
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            option.setTextDirection(direction);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                line.setPosition(QPointF(0, y));
                y += line.height();
                m_lines.push_back(line);
            }
            layout.endLayout();
        }
        const QFontMetricsF metrics(font, page);
        m_lineHeight = metrics.height();
        m_ascent = metrics.ascent();
    }

    // How far the first line's baseline lies below its top: more than the font's own where a taller face
    // (Thai, with room for stacked marks) draws part of it.
    qreal firstAscent() const { return m_lines.empty() ? m_ascent : m_lines.front().ascent(); }

    // An empty text still takes one line, so its row keeps its height.
    int lineCount() const { return std::max(1, int(m_lines.size())); }
    qreal height() const { return height(0, lineCount()); }
    qreal height(int from, int to) const
    {
        if (m_lines.empty())
            return m_lineHeight;
        return m_lines[size_t(to - 1)].rect().bottom() - m_lines[size_t(from)].rect().top();
    }
    // The width of the longest line as set, without trailing spaces.
    qreal naturalWidth() const
    {
        qreal widest = 0;
        for (const QTextLine& line : m_lines)
            widest = std::max(widest, line.naturalTextWidth());
        return widest;
    }
    void draw(QPainter& painter, const QColor& color, QPointF topLeft) const
    {
        draw(painter, color, topLeft, 0, lineCount());
    }
    void draw(QPainter& painter, const QColor& color, QPointF topLeft, int from, int to) const
    {
        if (m_lines.empty())
            return;
        painter.setPen(color);
        const qreal shift = m_lines[size_t(from)].rect().top();
        for (int i = from; i < to; ++i)
            m_lines[size_t(i)].draw(&painter, topLeft - QPointF(0, shift));
    }

private:
    // The lines keep pointers into their layouts, which therefore never move.
    std::deque<QTextLayout> m_layouts;
    std::vector<QTextLine> m_lines;
    qreal m_lineHeight = 0;
    qreal m_ascent = 0;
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

    void horizontalRule()
    {
        m_painter.setPen(QPen(rule, 0.75));
        m_painter.drawLine(QPointF(margin, m_y), QPointF(margin + contentWidth, m_y));
    }

    QPainter& painter() { return m_painter; }
    QPaintDevice* device() { return &m_writer; }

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

// The width the widest of the lines takes on one line.
qreal naturalWidth(PageWriter& page, const std::vector<Line>& lines)
{
    qreal widest = 0;
    for (const Line& line : lines)
        widest = std::max(
            widest,
            Paragraph(line.text, line.font, unlimitedWidth, Qt::AlignLeft, page.device()).naturalWidth());
    return widest;
}

// A column of lines `spacing` apart, each wrapping within `width`.
class Column {
public:
    Column(PageWriter& page, const std::vector<Line>& lines, qreal width, Qt::Alignment align, qreal spacing)
        : m_spacing(spacing)
    {
        for (const Line& line : lines) {
            m_paragraphs.emplace_back(line.text, line.font, width, align, page.device());
            m_colors.push_back(line.color);
        }
    }

    qreal height() const
    {
        qreal height = 0;
        for (size_t i = 0; i < m_paragraphs.size(); ++i)
            height += (i > 0 ? m_spacing : 0) + m_paragraphs[i].height();
        return height;
    }

    void draw(QPainter& painter, QPointF topLeft) const
    {
        for (size_t i = 0; i < m_paragraphs.size(); ++i) {
            if (i > 0)
                topLeft.ry() += m_spacing;
            m_paragraphs[i].draw(painter, m_colors[i], topLeft);
            topLeft.ry() += m_paragraphs[i].height();
        }
    }

private:
    std::deque<Paragraph> m_paragraphs;
    std::vector<QColor> m_colors;
    qreal m_spacing;
};

// Two columns side by side, top-aligned, each wrapping within its own width: the right one as wide as
// its widest line (at most half the content), the left one the rest. The cursor moves below the taller.
void twoColumns(PageWriter& page, const std::vector<Line>& left, const std::vector<Line>& right)
{
    const qreal rightWidth = std::min(naturalWidth(page, right), (contentWidth - columnGap) / 2);
    const qreal leftWidth = contentWidth - columnGap - rightWidth;
    // The columns keep to their edges of the page whatever the direction of their texts.
    const Column leftColumn(page, left, leftWidth, Qt::AlignLeft | Qt::AlignAbsolute, 2);
    const Column rightColumn(page, right, rightWidth, Qt::AlignRight | Qt::AlignAbsolute, 2);
    leftColumn.draw(page.painter(), QPointF(margin, page.y()));
    rightColumn.draw(page.painter(), QPointF(margin + contentWidth - rightWidth, page.y()));
    page.advance(std::max(leftColumn.height(), rightColumn.height()));
}

QFont headerFont()
{
    return pageFont(9, QFont::DemiBold);
}

QFont rowFont()
{
    return pageFont(10.5);
}

// The texts of one item row.
struct RowTexts {
    QString description;
    QString qty;
    QString price;
    QString amount;
};

RowTexts rowTexts(const LineItem& item, const QString& currency)
{
    return {item.desc, number(item.qty), unitPrice(item.unitPrice, currency),
            money(lineAmount(item, currency), currency)};
}

// The widths of the table's columns: each figure column as wide as its widest figure or header (and at
// least its usual width), the description the rest.
struct TableColumns {
    qreal description = 0;
    qreal qty = minQtyWidth;
    qreal price = minPriceWidth;
    qreal amount = minAmountWidth;
};

TableColumns tableColumns(PageWriter& page, const std::vector<RowTexts>& rows)
{
    const auto widthOf = [&](const QString& text, const QFont& font) {
        return Paragraph(text, font, unlimitedWidth, Qt::AlignLeft, page.device()).naturalWidth();
    };
    TableColumns columns;
    columns.qty = std::max(columns.qty, widthOf(QStringLiteral("Qty"), headerFont()));
    columns.price = std::max(columns.price, widthOf(QStringLiteral("Price"), headerFont()));
    columns.amount = std::max(columns.amount, widthOf(QStringLiteral("Amount"), headerFont()));
    const QFont font = rowFont();
    for (const RowTexts& row : rows) {
        columns.qty = std::max(columns.qty, widthOf(row.qty, font));
        columns.price = std::max(columns.price, widthOf(row.price, font));
        columns.amount = std::max(columns.amount, widthOf(row.amount, font));
    }
    const qreal figures = columns.qty + columns.price + columns.amount;
    const qreal room = contentWidth - 3 * cellGap - minDescriptionWidth;
    if (figures > room) {
        const qreal scale = room / figures;
        columns.qty *= scale;
        columns.price *= scale;
        columns.amount *= scale;
    }
    columns.description = contentWidth - 3 * cellGap - columns.qty - columns.price - columns.amount;
    return columns;
}

// The cells of one row, laid out in their columns, their first lines on one baseline.
class TableRow {
public:
    TableRow(PageWriter& page, const TableColumns& columns, const RowTexts& texts, const QFont& font)
        : m_description(texts.description, font, columns.description, Qt::AlignLeft, page.device())
    {
        qreal x = margin + columns.description + cellGap;
        for (const auto& [text, width] :
             {std::pair{texts.qty, columns.qty}, std::pair{texts.price, columns.price},
              std::pair{texts.amount, columns.amount}}) {
            m_figures.emplace_back(text, font, width, Qt::AlignRight | Qt::AlignAbsolute, page.device());
            m_figureLeft.push_back(x);
            x += width + cellGap;
        }
        m_baseline = m_description.firstAscent();
        for (const Paragraph& figure : m_figures)
            m_baseline = std::max(m_baseline, figure.firstAscent());
    }

    const Paragraph& description() const { return m_description; }
    // How far the description's first line is moved down to sit on the row's baseline.
    qreal descriptionDrop() const { return m_baseline - m_description.firstAscent(); }
    qreal figuresHeight() const
    {
        qreal height = 0;
        for (const Paragraph& figure : m_figures)
            height = std::max(height, drop(figure) + figure.height());
        return height;
    }
    void drawFigures(QPainter& painter, const QColor& color, qreal top) const
    {
        for (size_t i = 0; i < m_figures.size(); ++i)
            m_figures[i].draw(painter, color, QPointF(m_figureLeft[i], top + drop(m_figures[i])));
    }

private:
    qreal drop(const Paragraph& cell) const { return m_baseline - cell.firstAscent(); }

    Paragraph m_description;
    std::deque<Paragraph> m_figures;
    std::vector<qreal> m_figureLeft;
    qreal m_baseline = 0;
};

void tableHeader(PageWriter& page, const TableColumns& columns)
{
    const TableRow header(page, columns,
                          {QStringLiteral("Description"), QStringLiteral("Qty"), QStringLiteral("Price"),
                           QStringLiteral("Amount")},
                          headerFont());
    const qreal top = page.y() + cellPadding;
    header.description().draw(page.painter(), secondary, QPointF(margin, top + header.descriptionDrop()));
    header.drawFigures(page.painter(), secondary, top);
    page.advance(std::max(header.descriptionDrop() + header.description().height(), header.figuresHeight()) +
                 2 * cellPadding);
    page.horizontalRule();
}

// One item row; a description taller than the room left goes on over the next pages, its figures with
// its first part. The row's last part leaves `keepWith` free below it, so what follows is never alone
// on a page.
void itemRow(PageWriter& page, const TableColumns& columns, const TableRow& row, qreal keepWith)
{
    const Paragraph& description = row.description();
    const int lines = description.lineCount();
    int from = 0;
    bool freshPage = false;
    while (from < lines) {
        const auto partHeight = [&](int to) {
            const qreal height = description.height(from, to);
            return 2 * cellPadding +
                   (from == 0 ? std::max(row.descriptionDrop() + height, row.figuresHeight()) : height);
        };
        // Lines that fit the room left; at least one on a fresh page.
        int to = from;
        while (to < lines && partHeight(to + 1) <= page.room())
            ++to;
        if (to == lines && partHeight(to) + keepWith > page.room())
            --to;
        if (to <= from) {
            if (!freshPage) {
                page.newPage();
                tableHeader(page, columns);
                freshPage = true;
                continue;
            }
            to = from + 1;
        }
        freshPage = false;
        const qreal top = page.y() + cellPadding;
        description.draw(page.painter(), ink, QPointF(margin, top + (from == 0 ? row.descriptionDrop() : 0)),
                         from, to);
        if (from == 0)
            row.drawFigures(page.painter(), ink, top);
        page.advance(partHeight(to));
        if (to >= lines)
            page.horizontalRule();
        from = to;
    }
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

    const InvoiceTotals totals = invoiceTotals(invoice, currency);
    std::vector<Line> totalLines = {
        {QStringLiteral("Subtotal ") + money(totals.subtotal, currency), pageFont(10), ink}};
    if (invoice.taxRate > 0)
        totalLines.push_back({QStringLiteral("Tax ") + number(invoice.taxRate) + QStringLiteral("% ") +
                                  money(totals.tax, currency),
                              pageFont(10), ink});
    totalLines.push_back(
        {QStringLiteral("Total ") + money(totals.total, currency), pageFont(14, QFont::Bold), ink});
    const Column totalsColumn(page, totalLines, contentWidth, Qt::AlignRight | Qt::AlignAbsolute, 4);

    std::vector<RowTexts> texts;
    for (const LineItem& item : invoice.items)
        texts.push_back(rowTexts(item, currency));
    const TableColumns columns = tableColumns(page, texts);
    tableHeader(page, columns);
    for (size_t i = 0; i < texts.size(); ++i) {
        const TableRow row(page, columns, texts[i], rowFont());
        const bool last = i + 1 == texts.size();
        itemRow(page, columns, row, last ? blockGap + totalsColumn.height() : 0);
    }

    if (blockGap + totalsColumn.height() > page.room())
        page.newPage();
    else
        page.advance(blockGap);
    totalsColumn.draw(page.painter(), QPointF(margin, page.y()));
    page.advance(totalsColumn.height());

    if (!invoice.notes.isEmpty()) {
        const Paragraph notes(invoice.notes, pageFont(10), contentWidth, Qt::AlignLeft, page.device());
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
            notes.draw(page.painter(), secondary, QPointF(margin, page.y()), from, to);
            page.advance(notes.height(from, to));
            from = to;
            first = false;
        }
    }

    // The closing line keeps its place at the bottom of the last page.
    const Paragraph closing(QStringLiteral("Thank you."), pageFont(10), contentWidth, Qt::AlignLeft,
                            page.device());
    if (blockGap + closing.height() > page.room())
        page.newPage();
    closing.draw(page.painter(), secondary, QPointF(margin, contentBottom - closing.height()));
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
