#pragma once

#include "model/MailRecords.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

namespace nomira {

// The inbox list: one row per shown message with the texts its row draws. Filled by the screen at every
// redraw; the model only presents them.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        UidRole = Qt::UserRole + 1,
        SenderRole,
        SubjectRole,
        SummaryRole,
        CategoryRole,  // the rating's category; invalid when unrated
        ImportanceRole // the rating's importance; invalid when unrated
    };

    struct Row {
        qint64 uid = 0;
        QString sender;
        QString subject;
        QString summary;
        std::optional<QString> category;
        std::optional<qint64> importance;
    };

    using QAbstractListModel::QAbstractListModel;

    // Rows of the messages, in the order given; unrated ones read "Analyzing…" while syncing.
    void setMessages(const std::vector<const MailMessage*>& messages, bool syncing);
    int rowOf(qint64 uid) const;
    qint64 uidAt(int row) const { return m_rows[row].uid; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Row> m_rows;
};

} // namespace nomira
