#pragma once

#include <QString>

namespace nomira {

// What the test of a password or key the user entered came to: whether it was accepted, and so kept in the
// keyring, and the line that says so.
struct CredentialCheck {
    bool accepted = false;
    QString text;
};

} // namespace nomira
