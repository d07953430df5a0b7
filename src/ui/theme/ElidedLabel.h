#pragma once

#include "theme/ShapedLabel.h"
#include "theme/Theme.h"

namespace nomira {

// A one-line plain-text label that never asks for more width than it is given: a text that does not fit
// ends in "…", and the whole text stays its tooltip and accessible name.
class ElidedLabel : public ShapedLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_fullText;
};

namespace Theme {
// Theme::label as one line that ends in "…" where the width runs out (subjects, names, titles).
ElidedLabel* lineLabel(const QString& text, qreal pixelSize, QFont::Weight weight, Tone tone,
                       QWidget* parent = nullptr);
} // namespace Theme

} // namespace nomira
