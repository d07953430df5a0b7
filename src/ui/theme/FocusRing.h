#pragma once

#include <QtGlobal>

class QApplication;
class QPainter;
class QRectF;
class QWidget;

namespace nomira::FocusRing {

// How far inside a control's edge the ring reaches. A control keeps its text and symbols at least this far
// inside the box the ring is drawn on, so the ring never lies over them.
inline constexpr int room = 4;

// The one look of keyboard focus, along the inside of a control's edge: a 2-pixel accent band with a
// 2-pixel line of the window colour inside it. Each stands out from what it lies on by at least 3:1: the
// accent from every dark fill and the dark line from the accent fill of a primary button, so the ring
// shows whatever the control is filled with.
void paint(QPainter& painter, const QRectF& rect, qreal radius);

// For the whole application: the focused control shows the ring (drawn over it, unless it paints the ring
// itself), a scroll area scrolls the control that takes the focus by keyboard into view, and a one-line
// field left by the keyboard shows its text from the start again.
void install(QApplication& app);

// The widget paints the ring itself, with paint(), where its shape needs it.
void paintedByWidget(QWidget* widget);
// A field drawn without a frame inside a framed box (a search box) rings the box.
void showOn(QWidget* field, QWidget* frame);
// Whether the field's ring is drawn on a box around it rather than on the field itself.
bool shownOnFrame(const QWidget* field);

} // namespace nomira::FocusRing
