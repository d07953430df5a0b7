#pragma once

#include <QFrame>

class QLineEdit;

namespace nomira {

class SymbolButton;

// The search field above a list: a magnifying glass, the field and, while there is text, a clear
// button. edited() reports the user's changes (each keystroke and the clear button); setText() does not.
// entered() tells that the field took the keyboard, a moment before the first key of a search.
class SearchBox : public QFrame {
    Q_OBJECT
public:
    explicit SearchBox(const QString& placeholder, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* field() const { return m_field; }

Q_SIGNALS:
    void edited(const QString& text);
    void entered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_field;
    SymbolButton* m_clear;
};

} // namespace nomira
