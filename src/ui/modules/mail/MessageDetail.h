#pragma once

#include "model/MailRecords.h"
#include "model/SendGuard.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace nomira {

class AppState;
class MailOperations;
class GhostButton;
class PrimaryButton;
class RatingCard;

// The inbox's inspector: one stored message with its rating, and the reply box where the model drafts
// a reply that the user edits and sends. The editor's text lives only here; it is never stored. Drafts
// and sends finish into the message they were started for: a result that arrives after the user moved
// to another message is not shown there.
class MessageDetail : public QWidget {
    Q_OBJECT
public:
    MessageDetail(AppState* state, MailOperations* mail, QWidget* parent = nullptr);

    // Shows the message as stored now; the inbox calls it at every redraw.
    void setMessage(const MailMessage& message);
    qint64 uid() const { return m_uid; }

    QCoro::Task<void> requestDraft();
    QCoro::Task<void> send(SendGuard::Mark seen);

private:
    void refreshControls();
    void setNotice(const std::optional<QString>& notice);
    void onSendClicked();

    AppState* m_state;
    MailOperations* m_mail;
    qint64 m_uid = -1;
    std::optional<QString> m_storedDraft;
    std::optional<QString> m_notice;
    // Requests running, by the message they were started for.
    QHash<qint64, int> m_drafting;
    QSet<qint64> m_sending;

    QLabel* m_subject;
    QLabel* m_from;
    QLabel* m_date;
    RatingCard* m_rating;
    QLabel* m_body;
    GhostButton* m_draft;
    QPlainTextEdit* m_editor;
    PrimaryButton* m_send;
    QLabel* m_caption;
    QLabel* m_sendingOff;
    QLabel* m_noticeLabel;
};

} // namespace nomira
