#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace nomira {

class AppState;

// Calls a view's refresh after the profile changed: once per event-loop turn however many changes landed
// in it, and, while the view sits on a hidden page of its window, not until the view is shown again.
// Every view reacts to profile changes through one of these, owned by the view.
class ViewRefresh : public QObject {
public:
    ViewRefresh(AppState* state, QWidget* view, std::function<void()> refresh);

    // Runs a refresh that is waiting, at once (no-op when none is).
    void flush();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedule();
    void run();
    bool hiddenInWindow() const;

    QWidget* m_view;
    std::function<void()> m_refresh;
    bool m_pending = false;
    bool m_queued = false;
};

} // namespace nomira
