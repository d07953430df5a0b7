#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkReply;

namespace nomira {

// Streams the model file into "<destination>.part" and moves it over the destination only after a
// complete transfer (and a matching SHA-256, when one is expected). A failed or cancelled download
// removes its partial file and never touches the destination.
class ModelDownload : public QObject {
    Q_OBJECT
public:
    ModelDownload(QUrl url, QString destination, QByteArray expectedSha256, QObject* parent = nullptr);
    ~ModelDownload() override;

    void start();
    // Stops the transfer silently: no signal follows.
    void cancel();

Q_SIGNALS:
    // Bytes received over the announced size; only when the size is announced.
    void progress(double fraction);
    void succeeded();
    void failed(const QString& message);

private:
    void onHeaders();
    void onData();
    void onFinished();
    void fail(const QString& message);

    QUrl m_url;
    QString m_destination;
    QByteArray m_expectedSha256;
    QFile m_part;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QPointer<QNetworkReply> m_reply;
    bool m_over = false;
};

} // namespace nomira
