#pragma once

#include "modules/mail/MailList.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QListView;
class QStackedWidget;

namespace nomira {

class AppState;
class MailOperations;
class BusySpinner;
class EmptyState;
class GuidedSetupSheet;
class MessageDetail;
class MessageListModel;
class PrimaryButton;
class SearchBox;
class SideItem;
class SymbolButton;

// The Mail module: filters with counts and the account on the left, the searchable list of stored
// messages with the model's ratings in the middle, the selected message and its reply box on the right.
// With no mailbox connected the list gives way to an invitation that opens the guided mail setup. When
// the connected list comes into view with nothing stored, it starts a sync.
class MailView : public QWidget {
    Q_OBJECT
public:
    MailView(AppState* state, MailOperations* mail, QWidget* parent = nullptr);

    std::optional<qint64> selectedUid() const { return m_selectedUid; }
    void select(qint64 uid);

private:
    QWidget* buildSide();
    QWidget* buildList();
    QWidget* buildInvitation();
    void refresh();
    void refreshSide();
    void refreshConnection();
    void refreshList();
    void refreshInspector();
    void openGuidedSetup();

    AppState* m_state;
    MailOperations* m_mail;
    std::optional<qint64> m_selectedUid;
    MailList::MailFilter m_filter = MailList::MailFilter::all;
    QString m_query;
    std::optional<bool> m_connected;

    std::vector<std::pair<MailList::MailFilter, SideItem*>> m_filterItems;
    SymbolButton* m_sync = nullptr;
    BusySpinner* m_spinner = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_account = nullptr;
    QLabel* m_synced = nullptr;
    QStackedWidget* m_mainStack = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_invitation = nullptr;
    PrimaryButton* m_connect = nullptr;
    SearchBox* m_search = nullptr;
    EmptyState* m_empty = nullptr;
    QListView* m_list = nullptr;
    MessageListModel* m_model = nullptr;
    QStackedWidget* m_inspectorStack = nullptr;
    EmptyState* m_pick = nullptr;
    MessageDetail* m_detail = nullptr;
    QWidget* m_detailPage = nullptr;
    QPointer<GuidedSetupSheet> m_sheet;
};

} // namespace nomira
