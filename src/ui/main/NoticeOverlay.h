#pragma once

#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace nomira {

// The short notice floating at the bottom-left of the main window; fades in and out.
class NoticeOverlay : public QWidget {
    Q_OBJECT
public:
    explicit NoticeOverlay(QWidget* parent = nullptr);

    // Shows the text as it stands, or fades out when there is none.
    void present(const std::optional<QString>& text);
    QString text() const { return m_text; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QGraphicsOpacityEffect* m_opacity;
    QPropertyAnimation* m_fade;
};

} // namespace nomira
