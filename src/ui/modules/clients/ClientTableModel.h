#pragma once

#include "model/States.h"
#include "modules/RecordTableModel.h"

#include <QFont>

namespace nomira {

struct Contact;

struct ClientTableRow {
    QUuid id;
    QString name;
    QString company;
    QString email;
    Stored<ContactStage> stage = ContactStage::lead;
    QString billed;

    bool operator==(const ClientTableRow&) const = default;
};

// The pipeline table: Name, Company, Email, Stage and Billed for each listed client. Rows are filled by
// the screen at every redraw; the model only presents them.
class ClientTableModel : public RecordTableModel<ClientTableRow> {
    Q_OBJECT
public:
    enum Column { name, company, email, stage, billed, columns };
    enum Role { IdRole = Qt::UserRole + 1, TagColorRole };

    using Row = ClientTableRow;

    explicit ClientTableModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Each cell's font is asked for at every paint: made once here.
    QFont m_nameFont;
    QFont m_companyFont;
    QFont m_billedFont;
    QFont m_otherFont;
};

} // namespace nomira
