/*
 * Drives real X input by running xdotool and counting only a normal exit with code 0 as success;
 * the key and click helpers just build its argument list. The wait goes through a signal spy,
 * which runs the event loop, so the application keeps handling input while the tool runs.
 */
#include "XInput.h"

#include <QProcess>
#include <QSignalSpy>

namespace nomira::test::x {

bool xdotool(const QStringList& arguments)
{
    QProcess tool;
    QSignalSpy finished(&tool, &QProcess::finished);
    tool.start(QStringLiteral("xdotool"), arguments);
    // The application goes on taking its events meanwhile, as it would while a user types and clicks.
    return finished.wait(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool keyDown(const QString& key)
{
    return xdotool({QStringLiteral("keydown"), key});
}

bool keyUp(const QString& key)
{
    return xdotool({QStringLiteral("keyup"), key});
}

bool key(const QString& key)
{
    return xdotool({QStringLiteral("key"), key});
}

bool click(QPoint at, int count, int gap)
{
    // One run moves the pointer and then clicks button 1: with count 2 and gap 100 it clicks
    // twice, 100 ms apart.
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
                    QStringLiteral("--delay"), QString::number(gap), QStringLiteral("1")});
}

} // namespace nomira::test::x
