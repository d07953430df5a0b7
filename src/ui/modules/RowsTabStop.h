#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace nomira {

// Makes a list of row buttons one Tab stop, as the month grid: Tab reaches one row (the one with the
// focus, else the selected one, else the first), Up and Down move the focus along the shown rows and stop
// at the ends, Home and End go to the first and last; Space or Return presses the row as before.
class RowsTabStop : public QObject {
public:
    explicit RowsTabStop(QObject* parent) : QObject(parent) {}

    // A row made for the list, after the ones before it.
    void watch(QWidget* row);
    // After the rows were filled: the row with the focus stays the stop while shown, else `selected`
    // (when shown), else the first shown row.
    void place(QWidget* selected);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> shownRows() const;
    void setStop(QWidget* row);

    QList<QWidget*> m_rows;
    QPointer<QWidget> m_stop;
};

} // namespace nomira
