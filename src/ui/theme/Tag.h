#pragma once

#include <QColor>
#include <QWidget>

namespace nomira {

// A small status or category label: the text in capitals and in its colour, on a capsule of the same
// colour at low opacity. The text is kept as given; only the drawing is in capitals.
class Tag : public QWidget {
    Q_OBJECT
public:
    Tag(const QString& text, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // The opaque fill the tag lies on (a selected row's): where its text would read under 4.5:1 on the
    // capsule over it, the text is lightened. A card's fill, the lightest of the panes, until set.
    void setBackdrop(const QColor& backdrop);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
    QColor m_backdrop;
};

} // namespace nomira
