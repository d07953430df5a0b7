#pragma once

#include "theme/ShapedText.h"

#include <QLabel>

namespace nomira {

// A QLabel that keeps its plain text shaped between paints (see ShapedText), where QLabel lays it out anew
// each time it paints. It draws exactly as QLabel does; what ShapedText does not keep, and rich or
// selectable text, pictures, margins and indents, QLabel draws itself.
class ShapedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool keepsLines() const;

    ShapedText m_shaped;
};

} // namespace nomira
