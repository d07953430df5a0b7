#pragma once

#include "model/RecordRef.h"
#include "model/Records.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace nomira {

class AppState;

// The selected campaign's name, subject and body, written through the binding at every keystroke. No
// field is ever disabled, also while the campaign is being sent.
class CampaignEditor : public QWidget {
    Q_OBJECT
public:
    CampaignEditor(RecordRef<Campaign> campaign, QWidget* parent = nullptr);

    QUuid campaignId() const { return m_campaign.id(); }
    // Shows the stored campaign; text already shown keeps its cursor.
    void refresh();

private:
    RecordRef<Campaign> m_campaign;
    QLineEdit* m_name;
    QLineEdit* m_subject;
    QPlainTextEdit* m_body;
};

} // namespace nomira
