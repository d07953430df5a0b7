#pragma once

#include "theme/PlainButton.h"

#include <QFont>
#include <QUuid>

namespace nomira {

// One record in a side list: its name over a detail line, the whole row clickable, the soft accent fill
// when selected. Long names wrap when the list allows it, else they are cut in the middle, keeping their
// start and their end; the detail stays on one line.
class RecordRow : public PlainButton {
    Q_OBJECT
public:
    RecordRow(const QFont& detailFont, bool wrapTitle, QWidget* parent = nullptr);

    void setRecord(const QUuid& id, const QString& title, const QString& detail, bool selected);

    QUuid recordId() const { return m_id; }
    QString title() const { return m_title; }
    QString detail() const { return m_detail; }
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrapTitle; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int titleHeight(int width) const;

    QFont m_detailFont;
    bool m_wrapTitle;
    QUuid m_id;
    QString m_title;
    QString m_detail;
    bool m_selected = false;
};

} // namespace nomira
