#pragma once

#include <QFrame>

class QVBoxLayout;

namespace nomira {

// A bordered panel around any content: the content padded 16 on every side on the card fill, corner
// radius 10. The card is as large as its padded content; the border lies inside that size.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);

    // Where the card's content goes; callers add widgets and layouts to it.
    QVBoxLayout* contentLayout() const { return m_layout; }

private:
    QVBoxLayout* m_layout;
};

} // namespace nomira
