#pragma once

#include <QSettings>

namespace nomira::test {

// The user settings the application keeps outside its profile (the model's path, the service account).
inline QSettings userDefaults()
{
    return QSettings(QStringLiteral("Nomira"), QStringLiteral("Nomira"));
}

} // namespace nomira::test
