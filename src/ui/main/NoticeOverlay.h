#pragma once

#include <QTextOption>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace nomira {

// The short notice floating at the bottom-left of the main window; fades in and out. A text wider than
// the room it is given wraps, so a long path in it is read whole.
class NoticeOverlay : public QWidget {
    Q_OBJECT
public:
    explicit NoticeOverlay(QWidget* parent = nullptr);

    // Shows the text as it stands, or fades out when there is none.
    void present(const std::optional<QString>& text);
    QString text() const { return m_text; }
    // The widest the notice may grow, frame included; 0 for no limit.
    void setWidthLimit(int width);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTextOption textOption() const;

    QString m_text;
    int m_widthLimit = 0;
    QGraphicsOpacityEffect* m_opacity;
    QPropertyAnimation* m_fade;
};

} // namespace nomira
