/*
 * Turns the messages the screen chose into a flat vector of Row snapshots, one per message, and
 * serves their texts and ratings through custom roles. setMessages rebuilds all rows in a single
 * model reset. rowOf and uidAt map between uids and row numbers for selection.
 */
#include "modules/mail/MessageListModel.h"

#include "modules/mail/MailList.h"

namespace nomira {

void MessageListModel::setMessages(const std::vector<const MailMessage*>& messages, bool syncing)
{
    // The rows are replaced inside a model reset, which drops the view's selection; rowOf lets a
    // caller find the selected uid's row again.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(messages.size());
    for (const MailMessage* message : messages) {
        // Texts are built once here, so data() only reads stored strings.
        Row row{message->uid,
                MailList::senderName(message->from),
                MailList::subjectLine(*message),
                MailList::summaryLine(*message, syncing),
                std::nullopt,
                std::nullopt};
        // Unrated rows keep both fields empty, and their roles then return an invalid QVariant.
        if (message->triage) {
            row.category = message->triage->category;
            row.importance = message->triage->importance;
        }
        m_rows.push_back(std::move(row));
    }
    endResetModel();
}

int MessageListModel::rowOf(qint64 uid) const
{
    // A linear scan that returns -1 when the uid is not shown.
    for (int row = 0; row < int(m_rows.size()); ++row) {
        if (m_rows[row].uid == uid)
            return row;
    }
    return -1;
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: an item has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Sender, subject and summary joined with ", ", used both as the plain display text and as
        // what assistive tools read.
        return QStringList{row.sender, row.subject, row.summary}.join(QStringLiteral(", "));
    case UidRole:
        return row.uid;
    case SenderRole:
        return row.sender;
    case SubjectRole:
        return row.subject;
    case SummaryRole:
        return row.summary;
    case CategoryRole:
        return row.category ? QVariant(*row.category) : QVariant();
    case ImportanceRole:
        return row.importance ? QVariant(*row.importance) : QVariant();
    default:
        return {};
    }
}

} // namespace nomira
