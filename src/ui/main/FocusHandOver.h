#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace nomira {

// Where the keyboard goes when the control it is on turns off or hides inside a screen (a Send while it
// sends, "Mark paid" once paid): to the nearest control before it that does nothing on its own, a one-line
// field, a pop-up menu or a list (on its current row, picking none), so the next Return or Space acts on
// nothing the user did not choose; with none in the screen, to the screen itself. When the control comes
// back (a Send enabled again after a failed send) before the keyboard moved, the keyboard returns to it.
class FocusHandOver : public QObject {
public:
    using QObject::QObject;

    // Hands the keyboard on from `gone` within `screen`.
    void handOver(QWidget* gone, QWidget* screen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void forget();

    // The control that went, and where the keyboard went from it.
    QPointer<QWidget> m_gone;
    QPointer<QWidget> m_to;
};

} // namespace nomira
