#pragma once

#include "theme/PlainButton.h"

#include <QColor>

namespace nomira {

// A borderless button that is only its title, in one colour and font (the plain style's "Add").
class TextButton : public PlainButton {
    Q_OBJECT
public:
    TextButton(const QString& title, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace nomira
