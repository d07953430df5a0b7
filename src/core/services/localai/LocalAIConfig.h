#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>

namespace nomira::LocalAI {

// Where the model services live and how long to wait for them. The application runs with `builtIn()`;
// tests point these at local stand-ins and shorten the waits. Nothing here is read from user settings.
struct Config {
    // Folder searched for the server executable; empty means the running application's own folder.
    QString applicationFolder;
    quint16 enginePort = 11435;
    QUrl ollamaBase = QUrl(QStringLiteral("http://127.0.0.1:11434/"));
    QUrl modelUrl;
    // False for the build's placeholder (a host under ".invalid", which never resolves) or no address.
    bool hasModelAddress() const;
    // Lower-case hex SHA-256 the downloaded model must have; empty when the build sets none.
    QByteArray modelSha256;

    std::chrono::milliseconds healthInterval{1000};
    int healthTries = 240;
    std::chrono::milliseconds healthTimeout{2000};
    std::chrono::milliseconds listTimeout{2000};
    // A chat request may be silent this long between bytes, and take this long in all.
    std::chrono::milliseconds chatTimeout{600000};
    std::chrono::milliseconds chatLimit{600000};
    // How long a stopped server may take to end before it is killed.
    std::chrono::milliseconds stopGrace{3000};

    // The application's values, with the model address and checksum the build was given.
    static Config builtIn();
};

} // namespace nomira::LocalAI
