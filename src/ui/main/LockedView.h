#pragma once

#include <QWidget>

namespace nomira {

class AppState;

// Shown in place of everything else while the profile file exists but no key could be had to open it:
// says so, and "Try again" reads the file again (the keyring may ask to be unlocked).
class LockedView : public QWidget {
    Q_OBJECT
public:
    explicit LockedView(AppState* state, QWidget* parent = nullptr);
};

} // namespace nomira
