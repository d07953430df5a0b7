/*
 * Paints each inbox row from the model's roles. It draws the importance dot, the sender and
 * category tag on one line, the subject on the next, and the summary wrapped over two lines and
 * elided. The same fixed paddings and font heights give sizeHint one height for every row. A
 * single hidden Tag widget is reconfigured and rendered into every rated row instead of a widget
 * being created per row.
 */
#include "modules/mail/MessageRowDelegate.h"

#include "modules/ListFocus.h"
#include "modules/mail/MessageListModel.h"
#include "theme/Tag.h"
#include "theme/TextFit.h"
#include "theme/Theme.h"

#include <QPainter>
#include <QTextLayout>

namespace nomira {

namespace {
// Pixel measures shared by paint and sizeHint, so that the painted layout fits the hinted height.
constexpr int paddingX = 12;
constexpr int paddingY = 5;
constexpr int dotSize = 8;
constexpr int dotTop = 5;
constexpr int spacing = 10;
constexpr int lineSpacing = 3;
// Also used by sizeHint, which reserves room for exactly this many summary lines.
constexpr int summaryLines = 2;

QFont senderFont()
{
    return Theme::font(12.5, QFont::DemiBold);
}
QFont subjectFont()
{
    return Theme::font(12.5);
}
QFont summaryFont()
{
    return Theme::font(11.5);
}

// Lays the text out over at most `lines` lines of the width, the last one elided; returns the height.
int drawWrapped(QPainter* painter, const QString& text, const QFont& font, const QRect& area, int lines)
{
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    // Wraps at word boundaries, or inside a word when it is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int y = area.top();
    // Stops early when the text runs out, so a short summary uses fewer lines.
    for (int shown = 0; shown < lines; ++shown) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        const bool last = shown == lines - 1;
        // The last line takes all remaining text, and simplified() folds its line breaks into
        // spaces before the elision. For example, with two lines allowed and a five-line summary,
        // the second line holds lines two to five, joined and elided.
        QString piece = text.mid(line.textStart(), last ? -1 : line.textLength());
        if (last)
            piece = fittedText(metrics, piece.simplified(), area.width());
        // Each line is drawn as a single line, trimmed of the spaces left where the text was
        // wrapped.
        painter->drawText(QRect(area.left(), y, area.width(), metrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece.trimmed());
        y += metrics.height();
    }
    layout.endLayout();
    return y - area.top();
}
} // namespace

MessageRowDelegate::MessageRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_tag(new Tag(QString(), Theme::muted()))
{
    // The tag can be sized and rendered into rows but never appears as a window of its own.
    m_tag->setAttribute(Qt::WA_DontShowOnScreen);
}

MessageRowDelegate::~MessageRowDelegate()
{
    // The tag was created without a parent, so the delegate deletes it.
    delete m_tag;
}

QColor MessageRowDelegate::dotColor(const QVariant& importance)
{
    if (!importance.isValid())
        return Qt::transparent;
    // Only 3, 4 and 5 get a visible colour; any other value is transparent, and paint then skips
    // the dot.
    switch (importance.toLongLong()) {
    case 3:
        return Theme::faint();
    case 4:
        return Theme::warn();
    case 5:
        return Theme::bad();
    default:
        return Qt::transparent;
    }
}

void MessageRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The list lies on the main pane.
    const bool selected = option.state & QStyle::State_Selected;
    // The selection fill is inset by 4 pixels on each side and 1 pixel top and bottom, with
    // rounded corners.
    if (selected)
        Theme::paintSurface(*painter, QRectF(option.rect).adjusted(4, 1, -4, -1), 7, Theme::accentSoft(),
                            false);

    const QRect area = option.rect.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    if (const QColor dot = dotColor(index.data(MessageListModel::ImportanceRole)); dot.alpha() > 0) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(dot);
        painter->drawEllipse(QRect(area.left(), area.top() + dotTop, dotSize, dotSize));
    }
    // The text column starts after the dot's slot even when no dot is drawn, so every row's text
    // lines up.
    const int left = area.left() + dotSize + spacing;
    const int width = area.right() - left;
    int y = area.top();

    // The first line: the sender, and the category tag at the right end.
    const QFontMetrics senderMetrics(senderFont());
    int senderWidth = width;
    // The tag is measured and drawn at the right end, and the sender gets the width left over. For
    // example, with a width of 300 and a tag 60 wide, the sender gets 300 - 60 - 10 = 230.
    if (const QVariant category = index.data(MessageListModel::CategoryRole); category.isValid()) {
        m_tag->setText(category.toString());
        // The tag is given what lies behind it: the selected fill on a selected row, else the
        // plain background.
        m_tag->setBackdrop(selected ? Theme::selectedFill(Theme::bg()) : Theme::bg());
        const QSize size = m_tag->sizeHint();
        m_tag->resize(size);
        senderWidth -= size.width() + spacing;
        painter->save();
        // Centres the tag vertically on the sender's line.
        painter->translate(area.right() - size.width(), y + (senderMetrics.height() - size.height()) / 2);
        // Only DrawChildren is passed, without the window-background flag, so the widget's own
        // background is not painted over the row.
        m_tag->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter->restore();
    }
    painter->setFont(senderFont());
    painter->setPen(Theme::text());
    painter->drawText(
        QRect(left, y, senderWidth, senderMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        fittedText(senderMetrics, index.data(MessageListModel::SenderRole).toString(), senderWidth));
    y += senderMetrics.height() + lineSpacing;

    const QFontMetrics subjectMetrics(subjectFont());
    painter->setFont(subjectFont());
    painter->drawText(
        QRect(left, y, width, subjectMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        fittedText(subjectMetrics, index.data(MessageListModel::SubjectRole).toString(), width));
    y += subjectMetrics.height() + lineSpacing;

    painter->setFont(summaryFont());
    // The muted pen carries over to the summary after the subject.
    painter->setPen(Theme::muted());
    drawWrapped(painter, index.data(MessageListModel::SummaryRole).toString(), summaryFont(),
                QRect(left, y, width, area.bottom() - y), summaryLines);
    painter->restore();
    // Drawn after restore, with the painter state the view handed over.
    paintCurrentRowMarker(painter, option, index);
}

QSize MessageRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The height is the same for every row. For example, with font heights 17, 17 and 15, it is 10
    // + 17 + 17 + 2 × 15 + 6 = 80. The width 200 is only a hint.
    const int height = 2 * paddingY + QFontMetrics(senderFont()).height() +
                       QFontMetrics(subjectFont()).height() +
                       summaryLines * QFontMetrics(summaryFont()).height() + 2 * lineSpacing;
    return {200, height};
}

} // namespace nomira
