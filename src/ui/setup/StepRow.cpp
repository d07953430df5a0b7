/*
 * Shows one numbered row of a guided setup: a round badge, a title and the step's content, its
 * whole look following a State value that the flow sets. setState() passes the state to the
 * private Badge, which repaints its fill with the number or a checkmark, then tones the title,
 * shows the content only for the current step and repaints the row. paintEvent() draws a panel
 * behind the current row alone. stateFor() maps the flow's step counter to a row's state.
 */
#include "setup/StepRow.h"

#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace nomira {

namespace {
// Badge diameter; the badge is a fixed square of this size.
constexpr int badgeSize = 24;
constexpr qreal markFontSize = 11;
constexpr qreal rowRadius = 10;
} // namespace

// The round badge: the number on the accent (current) or raised (upcoming) fill, a black checkmark on the
// good fill when done.
class StepRow::Badge : public QWidget {
public:
    Badge(int n, QWidget* parent) : QWidget(parent), m_n(n)
    {
        setFixedSize(badgeSize, badgeSize);
        setFont(Theme::font(markFontSize, QFont::Bold));
    }

    void setState(State state)
    {
        m_state = state;
        // Step 3 done is heard as "Step 3, done", else just "Step 3".
        setAccessibleName(state == State::done ? QStringLiteral("Step %1, done").arg(m_n)
                                               : QStringLiteral("Step %1").arg(m_n));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor fill = m_state == State::done      ? Theme::good()
                            : m_state == State::current ? Theme::accent()
                                                        : Theme::raised();
        painter.setBrush(fill);
        painter.drawEllipse(rect());
        if (m_state == State::done) {
            // The mark is sized from the number's font size and centred, so a 14-pixel mark would
            // sit at 5, 5 in the 24-pixel badge.
            const int size = Theme::symbolSize(markFontSize);
            const QPixmap mark =
                Icons::pixmap(QStringLiteral("checkmark"), size, Qt::black, devicePixelRatioF());
            painter.drawPixmap((width() - size) / 2, (height() - size) / 2, mark);
            return;
        }
        // Black on the accent fill, muted on the raised fill of an upcoming step.
        painter.setPen(m_state == State::current ? QColor(Qt::black) : Theme::muted());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_n));
    }

private:
    int m_n;
    State m_state = State::upcoming;
};

StepRow::StepRow(int n, const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), m_n(n), m_badge(new Badge(n, this)), m_title(new QLabel(title, this)),
      m_content(content)
{
    m_title->setFont(Theme::font(13.5, QFont::DemiBold));
    // Plain text, so a title is never read as markup.
    m_title->setTextFormat(Qt::PlainText);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(m_title);
    column->addWidget(m_content);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);
    // Top alignment keeps the badge beside the title while the content below it grows.
    layout->addWidget(m_badge, 0, Qt::AlignTop);
    layout->addLayout(column, 1);

    setAccessibleName(title);
    // Starting as upcoming hides the content and fades the title until the flow sets the state.
    setState(State::upcoming);
}

StepRow::State StepRow::stateFor(int n, int step)
{
    // With the flow at step 2, row 1 is done, row 2 current and row 3 upcoming.
    if (step > n)
        return State::done;
    return step == n ? State::current : State::upcoming;
}

void StepRow::setState(State state)
{
    m_state = state;
    m_badge->setState(state);
    Theme::setTone(m_title, state == State::upcoming ? Theme::Tone::faint : Theme::Tone::text);
    m_content->setVisible(state == State::current);
    update();
}

void StepRow::paintEvent(QPaintEvent*)
{
    // Rows other than the current one paint nothing and show their host's background.
    if (m_state != State::current)
        return;
    QPainter painter(this);
    Theme::paintSurface(painter, rect(), rowRadius, Theme::panelAlt(), true);
}

} // namespace nomira
