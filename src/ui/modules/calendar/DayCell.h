#pragma once

#include "modules/KeptDrawing.h"
#include "theme/PlainButton.h"

#include <QDate>
#include <QStringList>

class QPainter;

namespace nomira {

// One day of the month grid: the day number (accent and bold for today), chips with the titles of the
// day's first two events and "+n" for the rest, on a rounded cell that is raised while selected. The
// whole cell is the click target.
class DayCell : public PlainButton {
    Q_OBJECT
public:
    explicit DayCell(QWidget* parent = nullptr);

    // `titles` are the titles of all the day's events, earliest first.
    void setDay(QDate date, const QStringList& titles, bool today, bool selected);
    // A blank before the month's first day: it keeps its place, draws nothing and ignores clicks.
    void setBlank();
    bool isBlank() const { return m_date.isNull(); }

    QDate date() const { return m_date; }
    bool isToday() const { return m_today; }
    bool isSelected() const { return m_selected; }
    const QStringList& titles() const { return m_titles; }
    // The chip texts drawn, and the "+n" line (empty when there is none).
    QStringList chips() const { return m_titles.mid(0, 2); }
    QString moreText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawCell(QPainter& painter) const;

    QDate m_date;
    QStringList m_titles;
    bool m_today = false;
    bool m_selected = false;
    // The cell as last drawn, but for the focus ring: a month of rounded cells and chips costs a frame to
    // draw, and the whole grid is drawn again each time its tab is shown.
    KeptDrawing m_drawn;
};

} // namespace nomira
