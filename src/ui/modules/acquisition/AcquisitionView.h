#pragma once

#include "model/Records.h"
#include "model/SendGuard.h"
#include "model/States.h"
#include "modules/RecordPane.h"
#include "modules/RecordTableModel.h"
#include "setup/GuidedSetupSheet.h"

#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;

namespace nomira {

class AppState;
class AcquisitionOperations;
class EmptyState;
class GhostButton;
class PrimaryButton;
class ProspectInspector;
class CellTableModel;
class SideItem;
class TextButton;
class ThreePane;

// The Acquisition module: prospects by status and the Apollo key on the left; the goal, the actions
// (filters from the model, the people search, drafting every new prospect), the chosen filters and the
// prospect table in the middle; the selected prospect with its outreach e-mail on the right. The filter,
// selection, running action and last error live only as long as the screen; the long actions keep
// running and store their results when the screen is gone.
class AcquisitionView : public QWidget {
    Q_OBJECT
public:
    AcquisitionView(AppState* state, AcquisitionOperations* acquisition, QWidget* parent = nullptr);

    QString filter() const { return m_filter; }
    void setFilter(const QString& status);
    std::optional<QUuid> selectedId() const { return m_selectedId; }
    void select(const QUuid& id);

    QCoro::Task<void> pickFilters();
    QCoro::Task<void> search();
    QCoro::Task<void> draftAll();
    // The send gate of the prospect's "Send": off tells, ask confirms first, free sends at once.
    void requestSend(const QUuid& prospectId);

private:
    QWidget* buildSide();
    QWidget* buildMain();
    QWidget* buildGoalField();
    void refresh();
    void refreshSide();
    void refreshActions();
    void refreshSummary();
    void showAllFilters();
    void refreshList();
    void refreshInspector();
    void setError(std::optional<QString> error);
    QCoro::Task<void> send(QUuid prospectId, SendGuard::Mark seen);
    void openSetup();

    // The model or search request under way; one at a time.
    enum class Busy { idle, pickingFilters, searching, drafting };

    AppState* m_state;
    AcquisitionOperations* m_acquisition;
    QString m_filter = QStringLiteral("all");
    std::optional<QUuid> m_selectedId;
    Busy m_busy = Busy::idle;
    std::optional<QString> m_errorText;
    std::optional<QStringList> m_summaryShown;

    std::vector<std::pair<QString, SideItem*>> m_statusItems;
    QWidget* m_keyStoredRow = nullptr;
    QLabel* m_keyStored = nullptr;
    TextButton* m_removeKey = nullptr;
    QLabel* m_keyHint = nullptr;
    PrimaryButton* m_connect = nullptr;
    QPointer<GuidedSetupSheet> m_sheet;
    QLineEdit* m_goal = nullptr;
    GhostButton* m_pick = nullptr;
    GhostButton* m_search = nullptr;
    GhostButton* m_draftAll = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_summary = nullptr;
    QHBoxLayout* m_summaryRow = nullptr;
    QStackedWidget* m_listStack = nullptr;
    EmptyState* m_empty = nullptr;
    QTableView* m_table = nullptr;
    CellTableModel* m_model = nullptr;
    std::shared_ptr<const ListedRecords<Prospect>> m_shown = std::make_shared<ListedRecords<Prospect>>();
    ThreePane* m_panes = nullptr;
    RecordPane<ProspectInspector> m_inspectorPane{PaneSlot::inspector, PaneFrame::scrollBarShown,
                                                  QStringLiteral("person.crop.rectangle"),
                                                  QStringLiteral("Pick a prospect")};
};

} // namespace nomira
