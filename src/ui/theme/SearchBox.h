#pragma once

#include <QFrame>

class QLineEdit;

namespace nomira {

class SymbolButton;

// The search field above a list: a magnifying glass, the field and, while there is text, a clear
// button. edited() reports the user's changes (each keystroke and the clear button); setText() does not.
class SearchBox : public QFrame {
    Q_OBJECT
public:
    explicit SearchBox(const QString& placeholder, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* field() const { return m_field; }

Q_SIGNALS:
    void edited(const QString& text);

private:
    QLineEdit* m_field;
    SymbolButton* m_clear;
};

} // namespace nomira
