#pragma once

#include <QFrame>

class QLineEdit;

namespace nomira {

class BusySpinner;
class TextButton;

// The one-line field in which an event is typed in plain words: a sparkles symbol, the field and "Add"
// (a spinner while a request runs). submitted() reports Return or "Add" with a text that is not empty;
// while busy, Return is ignored so one text is never sent twice.
class QuickEntry : public QFrame {
    Q_OBJECT
public:
    explicit QuickEntry(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QLineEdit* field() const { return m_field; }
    TextButton* addButton() const { return m_add; }

Q_SIGNALS:
    void submitted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void submit();

    QLineEdit* m_field;
    TextButton* m_add;
    BusySpinner* m_spinner;
    bool m_busy = false;
};

} // namespace nomira
