#pragma once

#include "theme/PlainButton.h"
#include "theme/ShapedText.h"

#include <QUuid>

class QPainter;

namespace nomira {

struct CalEvent;

// One event in a calendar list, painted, the whole row clickable. Two looks: the Upcoming list's
// (title over its date and time) and the day list's (time range, title and place on one line).
class EventRow : public PlainButton {
    Q_OBJECT
public:
    enum class Look { upcoming, day };

    explicit EventRow(Look look, QWidget* parent = nullptr);

    void setEvent(const CalEvent& event, bool selected);

    QUuid eventId() const { return m_id; }
    bool isSelected() const { return m_selected; }
    // The texts drawn: for the upcoming look the title and "date · time"; for the day look the time
    // range, the title and the location.
    QStringList texts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A text drawn on one line, cut to its room and shaped once for as long as text, font and room stay.
    struct Line {
        QString text;
        QFont font;
        int room = -1;
        QString fitted;
        ShapedText shaped;
    };
    void drawLine(QPainter& painter, Line& line, const QString& text, const QFont& font, const QRect& area);

    Look m_look;
    QUuid m_id;
    QString m_title;
    QString m_when;
    QString m_location;
    bool m_selected = false;
    // The day look's column widths, measured when the event is set.
    int m_rangeWidth = 0;
    int m_titleWidth = 0;
    Line m_lines[3];
};

} // namespace nomira
