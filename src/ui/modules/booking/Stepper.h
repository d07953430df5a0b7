#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace nomira {

class TextButton;

// A number changed one step at a time with "−" and "+", within a range, its value shown as a label. The
// owner shows the value with setValue() (which never emits); edited() reports each step the user takes.
class Stepper : public QWidget {
    Q_OBJECT
public:
    using Format = std::function<QString(int value)>;

    Stepper(int minimum, int maximum, int step, Format format, const QString& name,
            QWidget* parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    QString text() const;
    void stepUp() { stepBy(m_step); }
    void stepDown() { stepBy(-m_step); }

Q_SIGNALS:
    void edited(int value);

private:
    void stepBy(int delta);
    void showValue();

    int m_minimum;
    int m_maximum;
    int m_step;
    Format m_format;
    int m_value;
    QLabel* m_label;
    TextButton* m_down;
    TextButton* m_up;
};

} // namespace nomira
