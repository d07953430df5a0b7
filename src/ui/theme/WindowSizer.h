#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace nomira {

// Watches the main window and, once, on the event-loop turn after it is first shown, makes it fill the
// usable area of its screen (without panels and docks), sets the window fill and the minimum size.
// Later resizing or moving by the user is not undone. It draws nothing and takes part in no layout.
class WindowSizer : public QObject {
    Q_OBJECT
public:
    static constexpr QSize minimumSize{1100, 700};

    explicit WindowSizer(QWidget* window);

    // The set-up itself: nothing happens when the widget is no window or no screen can be found.
    static void fit(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace nomira
