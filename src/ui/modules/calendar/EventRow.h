#pragma once

#include "theme/PlainButton.h"

#include <QUuid>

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
    Look m_look;
    QUuid m_id;
    QString m_title;
    QString m_when;
    QString m_location;
    bool m_selected = false;
};

} // namespace nomira
