#pragma once

#include "model/Triage.h"

#include <QFrame>

class QLabel;

namespace nomira {

class Tag;

// The local model's rating of one message: "Nomira", the importance out of five (as stored) and the
// category, the one-sentence summary, and "Deserves a reply." when a reply is needed.
class RatingCard : public QFrame {
    Q_OBJECT
public:
    explicit RatingCard(QWidget* parent = nullptr);

    void setTriage(const LocalAI::Triage& triage);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_importance;
    Tag* m_category;
    QLabel* m_summary;
    QLabel* m_reply;
};

} // namespace nomira
