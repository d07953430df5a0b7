#pragma once

#include <QUuid>
#include <QWidget>

#include <optional>

class QStackedWidget;

namespace nomira {

class AppState;
class RecordOperations;
class EmptyState;
class GhostButton;
class TextRow;
class ValueRow;
class RecordSideList;

// The Video calls module: the call rooms on the left, what a call is in the middle, the open room's
// name and link on the right. A room is only a stored name and code; its link points at the vendor
// service's call page and is built here, so creating a room sends nothing anywhere.
class CallsView : public QWidget {
    Q_OBJECT
public:
    CallsView(AppState* state, RecordOperations* records, QWidget* parent = nullptr);

    std::optional<QUuid> selectedId() const { return m_selectedId; }
    void select(const std::optional<QUuid>& id);
    void addRoom();
    void openCall();
    void copyLink();
    void deleteRoom();

private:
    QWidget* buildMain();
    QWidget* buildInspector();
    void refresh();

    AppState* m_state;
    RecordOperations* m_records;
    std::optional<QUuid> m_selectedId;

    RecordSideList* m_list = nullptr;
    QStackedWidget* m_inspectorStack = nullptr;
    EmptyState* m_placeholder = nullptr;
    TextRow* m_name = nullptr;
    ValueRow* m_link = nullptr;
    GhostButton* m_open = nullptr;
    GhostButton* m_copy = nullptr;
    GhostButton* m_delete = nullptr;
};

} // namespace nomira
