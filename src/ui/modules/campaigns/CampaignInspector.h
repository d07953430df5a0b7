#pragma once

#include "model/RecordRef.h"
#include "model/Records.h"

#include <QWidget>

class QLabel;

namespace nomira {

class AppState;
class AcquisitionOperations;
class GhostButton;
class ChoiceRow;
class ValueRow;

// The selected campaign's audience and sending: who it goes to and how many have an address; the Send
// button with the permission note, or once sent the summary; and the view's progress line. The screen
// decides what Send and Delete do; this pane reports them.
class CampaignInspector : public QWidget {
    Q_OBJECT
public:
    CampaignInspector(AppState* state, AcquisitionOperations* acquisition, RecordRef<Campaign> campaign,
                      QWidget* parent = nullptr);

    QUuid campaignId() const { return m_campaign.id(); }
    void refresh();
    void setProgress(const QString& progress);

Q_SIGNALS:
    void sendRequested();
    void deleteRequested();

private:
    AppState* m_state;
    AcquisitionOperations* m_acquisition;
    RecordRef<Campaign> m_campaign;
    GhostButton* m_delete;
    ChoiceRow* m_audience;
    ValueRow* m_recipients;
    GhostButton* m_send;
    QLabel* m_permission;
    QLabel* m_sent;
    QLabel* m_progress;
};

} // namespace nomira
