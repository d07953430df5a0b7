#pragma once

#include <QWidget>

#include <utility>
#include <vector>

namespace nomira {

class AppState;
class BookingOperations;
class ChoiceChip;
class TextRow;
class Stepper;

// The booking settings: title and link name, then the weekdays, hours, call lengths and buffer. Every
// edit goes straight into the profile.
class BookingEditor : public QWidget {
    Q_OBJECT
public:
    BookingEditor(AppState* state, BookingOperations* booking, QWidget* parent = nullptr);

    void refresh();

private:
    QWidget* labelledRow(const QString& label, QWidget* content);

    AppState* m_state;
    BookingOperations* m_booking;
    TextRow* m_title;
    TextRow* m_slug;
    std::vector<std::pair<int, ChoiceChip*>> m_weekdays;
    std::vector<std::pair<qint64, ChoiceChip*>> m_lengths;
    Stepper* m_start;
    Stepper* m_end;
    Stepper* m_buffer;
};

} // namespace nomira
