#pragma once

#include "model/Modules.h"

#include <QWidget>

namespace nomira {

class SegmentedControl;

// One capability's row: its title and one-line explanation, and at the right end a 260-wide segmented
// control "Off" / "Ask me" / "Free". It owns nothing: the owner shows the current level with setLevel()
// (the stored level or the capability's default) and stores what levelPicked() reports. Showing or
// redrawing the row reports nothing; only a segment the user chooses does.
class PermissionPicker : public QWidget {
    Q_OBJECT
public:
    PermissionPicker(const Capability& capability, Permission level, QWidget* parent = nullptr);

    const Capability& capability() const { return m_capability; }
    Permission level() const;
    void setLevel(Permission level);

    static QString label(Permission level);

Q_SIGNALS:
    void levelPicked(nomira::Permission level);

private:
    Capability m_capability;
    SegmentedControl* m_control;
};

} // namespace nomira
