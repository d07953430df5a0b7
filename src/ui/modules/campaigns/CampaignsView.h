#pragma once

#include "model/Records.h"
#include "model/SendGuard.h"
#include "modules/RecordPane.h"

#include <QMessageBox>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace nomira {

class AppState;
class AcquisitionOperations;
class CampaignEditor;
class CampaignInspector;
class CampaignRow;
class EmptyState;
class PlainButton;
class ThreePane;
template <class Row> class RowPool;

// The Campaigns module: the list of campaigns on the left, the selected one's name, subject and body in
// the middle, its audience and sending on the right. A run belongs to the application state and goes on
// when the screen is left; the screen shows the progress of the runs it started, in one line.
class CampaignsView : public QWidget {
    Q_OBJECT
public:
    CampaignsView(AppState* state, AcquisitionOperations* acquisition, QWidget* parent = nullptr);
    ~CampaignsView() override;

    std::optional<QUuid> selectedId() const { return m_selectedId; }
    void select(std::optional<QUuid> id);
    void addCampaign();
    // The send gate for the selected campaign: off tells, ask confirms first, free starts the run at once. A
    // confirmation sends to the recipients it counted; when they changed before Send was pressed, it asks
    // again about that campaign with the new number, whichever is selected by then.
    void requestSend();
    QString progress() const { return m_progress; }

private:
    QWidget* buildSide();
    void refresh();
    void refreshList();
    void refreshPanes();
    void requestSendOf(const QUuid& id);
    void startRun(const QUuid& campaignId, SendGuard::Mark seen, std::vector<Contact> confirmed);
    void setProgress(const QString& progress);

    AppState* m_state;
    AcquisitionOperations* m_acquisition;
    std::optional<QUuid> m_selectedId;
    QString m_progress;

    PlainButton* m_add = nullptr;
    QLabel* m_noCampaigns = nullptr;
    QVBoxLayout* m_list = nullptr;
    std::unique_ptr<RowPool<CampaignRow>> m_rows;
    ThreePane* m_panes = nullptr;
    RecordPane<CampaignEditor> m_editorPane{PaneSlot::main, PaneFrame::bare, QStringLiteral("paperplane"),
                                            QStringLiteral("Pick or create a campaign")};
    RecordPane<CampaignInspector> m_inspectorPane{PaneSlot::inspector, PaneFrame::scrollBarShown,
                                                  QStringLiteral("person.3"),
                                                  QStringLiteral("No campaign selected")};
};

} // namespace nomira
