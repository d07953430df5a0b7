#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;

namespace nomira {

// A row of joined segments of which one is chosen: a group of radio buttons, one Tab stop on the chosen
// segment, the arrow keys choosing the next. picked() reports a segment the user chose that was not
// already chosen; setCurrentIndex() changes the look only and reports nothing.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    int currentIndex() const;
    void setCurrentIndex(int index);
    int count() const;

Q_SIGNALS:
    void picked(int index);

private:
    void showTabStop();

    QButtonGroup* m_group;
    int m_current = -1;
};

} // namespace nomira
