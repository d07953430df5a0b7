/*
 * Builds the home dashboard as a scroll area whose whole content widget is thrown away and built
 * again from the profile on each state refresh. rebuild computes one HomeFigures snapshot at the
 * clock's present instant and hands that same snapshot to every builder, so the header, the five
 * stat tiles and the three cards agree on what they count. The cards' buttons only call
 * setSelected on the shared AppState to switch module. The rows read the snapshot's pointers into
 * labels while they are built.
 */
#include "main/HomeView.h"

#include "main/HomeFigures.h"
#include "model/AppState.h"
#include "model/InvoiceTotals.h"
#include "theme/Card.h"
#include "theme/ElidedLabel.h"
#include "theme/GhostButton.h"
#include "theme/StatTile.h"
#include "theme/Theme.h"
#include "theme/ViewRefresh.h"
#include "util/Clock.h"
#include "util/Format.h"
#include "util/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace nomira {

namespace {

// A small filled circle, the importance mark of an inbox row.
class Dot : public QWidget {
public:
    // Fixed at 7 by 7 pixels so no layout stretches the mark; paintEvent fills the whole rect, so
    // this size is the circle's diameter.
    Dot(const QColor& colour, QWidget* parent) : QWidget(parent), m_colour(colour) { setFixedSize(7, 7); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Antialiasing keeps a circle this small round instead of stair-stepped.
        painter.setRenderHint(QPainter::Antialiasing);
        // No pen, so no outline adds a pixel and the ellipse is exactly the widget's rect filled
        // with the colour.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(rect());
    }

private:
    // Set once at construction; a rebuild makes new dots rather than recolouring old ones.
    QColor m_colour;
};

// A card with a title, a button that switches module, an empty text or its rows.
Card* dashboardCard(const QString& title, const QString& button, const QString& name,
                    std::function<void()> onButton, QWidget* parent)
{
    auto* card = new Card(parent);
    // Each card gets its own object name so it can be found by name.
    card->setObjectName(name);
    card->contentLayout()->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->addWidget(Theme::label(title, 14, QFont::DemiBold, Theme::Tone::text, card));
    // The stretch pushes the button to the right edge and leaves the title on the left.
    header->addStretch(1);
    auto* open = new GhostButton(button, QString(), Theme::text(), card);
    // The card is the connection's context, so the handler goes away with the card when a rebuild
    // deletes it.
    QObject::connect(open, &GhostButton::clicked, card, std::move(onButton));
    header->addWidget(open);
    card->contentLayout()->addLayout(header);
    // Only the header is added here; the caller appends its empty text or its rows to
    // contentLayout below it.
    return card;
}

// The Today card lists at most this many events, like the inbox card; the tile above counts them all.
constexpr size_t todayRows = 6;

} // namespace

HomeView::HomeView(AppState* state, QWidget* parent) : QScrollArea(parent), m_state(state)
{
    // Resizable, so the content widget follows the viewport's width and the cards share that
    // width.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Home never scrolls sideways: its one-line texts, the greeting included, end in "…".
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cards' controls take the focus; the page itself is no Tab stop.
    setFocusPolicy(Qt::NoFocus);
    // Each refresh reported through ViewRefresh rebuilds the whole page; rebuild is also called
    // once directly so the page has content before the first refresh.
    new ViewRefresh(m_state, this, [this] { rebuild(); });
    rebuild();
}

void HomeView::rebuild()
{
    // A fresh content widget with no parent: setWidget at the end takes it over and destroys the
    // previous one, so the old cards and their connections go together.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("homeContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(18);
    // Computed once per rebuild, so every builder below reads the same instant and the same
    // counts.
    const HomeFigures figures = HomeFigures::compute(m_state->profile(), Clock::now());
    column->addWidget(buildHeader(figures, content));
    column->addWidget(buildFigures(figures, content));

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    // Stretch 1 gives the inbox card all the width left over by the 360-pixel side column.
    cards->addWidget(buildInboxCard(figures, content), 1, Qt::AlignTop);
    auto* side = new QVBoxLayout;
    side->setSpacing(12);
    side->addWidget(buildTodayCard(figures, content));
    side->addWidget(buildMoneyCard(figures, content));
    // The stretch keeps the Today and Money cards at their natural heights at the top instead of
    // sharing the column's height.
    side->addStretch(1);
    auto* sideHolder = new QWidget(content);
    // The side column has its own widget so setFixedWidth can hold it at 360 pixels whatever the
    // window width.
    sideHolder->setFixedWidth(360);
    sideHolder->setLayout(side);
    // Zero margins so the side cards line up with the top edge of the inbox card.
    side->setContentsMargins(0, 0, 0, 0);
    cards->addWidget(sideHolder, 0, Qt::AlignTop);
    column->addLayout(cards);
    // Pushes everything to the top when the viewport is taller than the content.
    column->addStretch(1);
    setWidget(content);
}

QWidget* HomeView::buildHeader(const HomeFigures& figures, QWidget* parent) const
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* greeting = Theme::lineLabel(figures.greeting, 28, QFont::Bold, Theme::Tone::text, row);
    greeting->setObjectName(QStringLiteral("greeting"));
    // Stretch 1 lets the greeting take the spare width and give way first; baseline alignment sets
    // the 28-point greeting and the 13-point date on one text line.
    layout->addWidget(greeting, 1, Qt::AlignBaseline);
    // Weekday, day and month, in the locale's own order and words.
    const QLocale locale;
    // Reads the clock again instead of the snapshot's instant, and converts to local time before
    // taking the date so the day shown is the user's own.
    const QString line = locale.toString(Clock::now().toLocalTime().date(),
                                         localDatePattern(QStringLiteral("EEEEdMMMM"), locale));
    QLabel* dateLine = Theme::label(line, 13, QFont::Normal, Theme::Tone::muted, row);
    dateLine->setObjectName(QStringLiteral("dateLine"));
    layout->addWidget(dateLine, 0, Qt::AlignBaseline);
    return row;
}

QWidget* HomeView::buildFigures(const HomeFigures& figures, QWidget* parent) const
{
    const Profile& profile = m_state->profile();
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("figures"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Every tile gets stretch 1, so the five tiles split the row's width evenly.
    const auto tile = [&](const QString& title, const QString& value, const char* symbol,
                          const QColor& tint) {
        auto* stat = new StatTile(title, value, QString::fromLatin1(symbol), tint, row);
        layout->addWidget(stat, 1, Qt::AlignVCenter);
    };
    // Counts are the sizes of the snapshot's lists, so they include rows the cards below leave
    // out.
    tile(QStringLiteral("Important emails"), QString::number(figures.important.size()), "envelope.badge",
         Theme::warn());
    tile(QStringLiteral("Need a reply"), QString::number(figures.toAnswer.size()), "arrowshape.turn.up.left",
         Theme::accent());
    tile(QStringLiteral("Today's events"), QString::number(figures.today.size()), "calendar", Theme::good());
    // The amount is the total of all sent invoices, but the tile turns to the bad colour as soon
    // as any one of them is overdue.
    tile(QStringLiteral("Outstanding"), money(figures.outstanding, profile.currency), "doc.text",
         figures.overdue.empty() ? Theme::accent() : Theme::bad());
    tile(QStringLiteral("Spent this month"), money(figures.monthSpend, profile.currency), "creditcard",
         Theme::accent());
    return row;
}

QWidget* HomeView::buildInboxCard(const HomeFigures& figures, QWidget* parent)
{
    const Profile& profile = m_state->profile();
    Card* card = dashboardCard(
        QStringLiteral("What matters in your inbox"), QStringLiteral("Open Mail"),
        QStringLiteral("inboxCard"), [this] { m_state->setSelected(Module::mail); }, parent);
    // Two empty texts: with no messages at all nothing has been synced yet; otherwise mail exists
    // but none was rated above 3.
    if (figures.important.empty()) {
        card->contentLayout()->addWidget(Theme::label(profile.messages.empty()
                                                          ? QStringLiteral("Nothing synced yet.")
                                                          : QStringLiteral("Nothing urgent."),
                                                      12.5, QFont::Normal, Theme::Tone::muted, card));
    }
    // At most 6 rows, in the snapshot's stored order; e.g. with 9 important messages the card
    // shows the first 6 and the tile still says 9.
    for (size_t i = 0; i < figures.important.size() && i < 6; ++i) {
        const MailMessage& message = *figures.important[i];
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* dotColumn = new QVBoxLayout;
        // The 6-pixel top margin and the stretch below keep the dot level with the subject line
        // instead of centred on the two-line block.
        dotColumn->setContentsMargins(0, 6, 0, 0);
        // Importance 5 gets the bad colour; any other important rating gets the warn colour.
        dotColumn->addWidget(new Dot(message.triage->importance == 5 ? Theme::bad() : Theme::warn(), card));
        dotColumn->addStretch(1);
        row->addLayout(dotColumn);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* subject =
            Theme::lineLabel(message.subject.isEmpty() ? QStringLiteral("(no subject)") : message.subject,
                             12.5, QFont::Medium, Theme::Tone::text, card);
        texts->addWidget(subject);
        QLabel* summary = Theme::label(message.triage->summary, 12, QFont::Normal, Theme::Tone::muted, card);
        summary->setWordWrap(true);
        // Caps the wrapped summary at two lines' height; anything longer is cut off below the
        // second line.
        summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 2);
        texts->addWidget(summary);
        // Stretch 1 gives the texts all the width beside the dot.
        row->addLayout(texts, 1);
        card->contentLayout()->addLayout(row);
    }
    return card;
}

QWidget* HomeView::buildTodayCard(const HomeFigures& figures, QWidget* parent)
{
    Card* card = dashboardCard(
        QStringLiteral("Today"), QStringLiteral("Calendar"), QStringLiteral("todayCard"),
        [this] { m_state->setSelected(Module::calendar); }, parent);
    if (figures.today.empty())
        card->contentLayout()->addWidget(
            Theme::label(QStringLiteral("No events."), 12.5, QFont::Normal, Theme::Tone::muted, card));
    // Up to todayRows events in the snapshot's earliest-first order; e.g. with 9 events today the
    // card lists the first 6.
    for (size_t i = 0; i < figures.today.size() && i < todayRows; ++i) {
        const CalEvent* event = figures.today[i];
        auto* row = new QHBoxLayout;
        QLabel* time = Theme::label(shortTime(event->start), 12, QFont::Normal, Theme::Tone::accent, card);
        // The mono font gives every digit the same width, so the start times of the rows line up
        // in one column.
        time->setFont(Theme::monoFont(12));
        row->addWidget(time);
        row->addWidget(
            Theme::lineLabel(withControlsShown(event->title), 12.5, QFont::Normal, Theme::Tone::text, card),
            1);
        card->contentLayout()->addLayout(row);
    }
    return card;
}

QWidget* HomeView::buildMoneyCard(const HomeFigures& figures, QWidget* parent)
{
    const Profile& profile = m_state->profile();
    Card* card = dashboardCard(
        QStringLiteral("Money"), QStringLiteral("Invoices"), QStringLiteral("moneyCard"),
        [this] { m_state->setSelected(Module::invoicing); }, parent);
    if (figures.overdue.empty())
        card->contentLayout()->addWidget(Theme::label(QStringLiteral("No overdue invoices."), 12.5,
                                                      QFont::Normal, Theme::Tone::muted, card));
    // At most 4 overdue invoices, in the snapshot's order; the Outstanding tile is not limited
    // this way.
    for (size_t i = 0; i < figures.overdue.size() && i < 4; ++i) {
        const Invoice& invoice = *figures.overdue[i];
        auto* row = new QHBoxLayout;
        QLabel* number = Theme::label(invoice.number, 12, QFont::Normal, Theme::Tone::text, card);
        number->setFont(Theme::monoFont(12));
        row->addWidget(number);
        row->addWidget(Theme::lineLabel(invoice.clientName, 12.5, QFont::Normal, Theme::Tone::text, card), 1);
        // Each row's amount is that invoice's own total, computed by invoiceTotals in the
        // profile's currency.
        row->addWidget(Theme::label(money(invoiceTotals(invoice, profile.currency).total, profile.currency),
                                    12, QFont::DemiBold, Theme::Tone::bad, card));
        card->contentLayout()->addLayout(row);
    }
    return card;
}

} // namespace nomira
