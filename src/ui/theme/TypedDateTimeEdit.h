#pragma once

#include <QDateTimeEdit>

namespace nomira {

// A date-time edit that reads typed text as a whole. QDateTimeEdit reads typing section by section: a
// typed separator or space jumps to the next section, and the section under the cursor takes the digits
// that follow, so a date typed over the field became another date and "3:00 PM" became 3:00 AM. Here
// printable keys edit the text freely; Return, leaving the field or an arrow step reads it with
// readDateTime(), and a text that does not read shows the current value again. Arrow keys on a section and
// the calendar pop-up work as in QDateTimeEdit. Keyboard focus selects the whole text; typing at a bare
// cursor replaces the whole text from its start, or else the part under the cursor.
// A value steps only when the user aims at it: by the arrow or page keys, or by the wheel once the field
// has the focus (a wheel passing over it scrolls the pane). A click anywhere but on the pop-up's arrow only
// places the cursor: QDateTimeEdit takes a click on the frame around the text for its step-up button.
class TypedDateTimeEdit : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TypedDateTimeEdit(bool withTime, QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
    // Reads the text being typed, as Return or leaving the field do.
    void commit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void type(QKeyEvent* event, bool entersText);
    void showValue();

    bool m_withTime;
    bool m_typing = false;
};

} // namespace nomira
