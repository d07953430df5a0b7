#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

// Input made by the X server itself (xdotool through XTEST), for tests run under tests/peers/xdisplay.sh:
// a held key repeats as the server repeats it and every event carries the server's time stamp, which
// Qt Test's synthetic events do not. Each call returns once xdotool has handed its events to the server,
// the application taking its events meanwhile; the test then waits for the events it expects.
namespace nomira::test::x {

// Runs xdotool with the arguments; false when it could not run or failed.
bool xdotool(const QStringList& arguments);
// Holds a key down, or lets it go (X key names: "space", "Return", "KP_Enter").
bool keyDown(const QString& key);
bool keyUp(const QString& key);
// Presses and lets go a key at once.
bool key(const QString& key);
// Moves the pointer to `at` (global coordinates) and clicks the left button `count` times, `gap` ms apart.
bool click(QPoint at, int count = 1, int gap = 100);

} // namespace nomira::test::x
