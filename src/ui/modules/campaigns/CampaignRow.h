#pragma once

#include "theme/PlainButton.h"

#include <QUuid>

class QLabel;

namespace nomira {

struct Campaign;
class Tag;

// One campaign in the side list: its name and status tag, and below them "Draft" or when and to how
// many it was last sent. Clicking selects it (clicked()); the selected row sits on the soft accent.
class CampaignRow : public PlainButton {
    Q_OBJECT
public:
    explicit CampaignRow(QWidget* parent = nullptr);

    void fill(const Campaign& campaign, bool selected);
    QUuid campaignId() const { return m_id; }
    QString name() const;
    QString detail() const;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The name on one line, cut with an ellipsis when the row is too narrow.
    void elideName();

    QUuid m_id;
    QString m_fullName;
    QLabel* m_name;
    Tag* m_tag;
    QLabel* m_detail;
};

} // namespace nomira
