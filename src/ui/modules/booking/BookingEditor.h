#pragma once

#include <QWidget>

#include <utility>
#include <vector>

class QSpinBox;

namespace nomira {

class AppState;
class ChoiceChip;
class IField;

// The booking settings: title and link name, then the weekdays, hours, call lengths and buffer. Every
// edit goes straight into the profile.
class BookingEditor : public QWidget {
    Q_OBJECT
public:
    explicit BookingEditor(AppState* state, QWidget* parent = nullptr);

    void refresh();

    IField* titleField() const { return m_title; }
    IField* slugField() const { return m_slug; }
    ChoiceChip* weekdayChip(int weekday) const;
    ChoiceChip* lengthChip(qint64 minutes) const;
    QSpinBox* startHour() const { return m_start; }
    QSpinBox* endHour() const { return m_end; }
    QSpinBox* buffer() const { return m_buffer; }

private:
    QWidget* labelledRow(const QString& label, QWidget* content);

    AppState* m_state;
    IField* m_title;
    IField* m_slug;
    std::vector<std::pair<int, ChoiceChip*>> m_weekdays;
    std::vector<std::pair<qint64, ChoiceChip*>> m_lengths;
    QSpinBox* m_start;
    QSpinBox* m_end;
    QSpinBox* m_buffer;
};

} // namespace nomira
