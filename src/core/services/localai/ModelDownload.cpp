/*
 * Downloads the model through the internet network manager into a .part file, hashing each chunk
 * as it is written. An error status in the headers, a short write, a transport error, a length
 * mismatch or a hash mismatch all go through fail, which cancels (closing and removing the partial
 * file) and then emits failed. Only onFinished, once every check passes, closes the file and
 * renames it over the destination before emitting succeeded. m_over marks the download as ended,
 * so late signals and progress do nothing.
 */
#include "services/localai/ModelDownload.h"

#include "services/localai/Networks.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nomira {

namespace {

QString downloadFailed(const QString& reason)
{
    return QStringLiteral("Download failed: ") + reason;
}

} // namespace

ModelDownload::ModelDownload(QUrl url, QString destination, QByteArray expectedSha256, QObject* parent)
    : QObject(parent), m_url(std::move(url)), m_destination(std::move(destination)),
      m_expectedSha256(std::move(expectedSha256)), m_part(m_destination + QStringLiteral(".part"))
{}

ModelDownload::~ModelDownload()
{
    cancel();
}

void ModelDownload::start()
{
    QDir().mkpath(QFileInfo(m_destination).absolutePath());
    // Owner-only permissions; Truncate drops any leftover part from a previous start.
    if (!m_part.open(QIODevice::WriteOnly | QIODevice::Truncate,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        fail(downloadFailed(m_part.errorString()));
        return;
    }
    m_reply = LocalAI::internetNetwork().get(QNetworkRequest(m_url));
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &ModelDownload::onHeaders);
    connect(m_reply, &QNetworkReply::readyRead, this, &ModelDownload::onData);
    connect(m_reply, &QNetworkReply::finished, this, &ModelDownload::onFinished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (total >= 1 && !m_over)
            Q_EMIT progress(double(received) / double(total));
    });
}

void ModelDownload::cancel()
{
    m_over = true;
    if (m_reply) {
        // abort can emit finished, so disconnecting first keeps onFinished and onData from running
        // on a cancelled download.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (m_part.isOpen())
        m_part.close();
    // After a successful rename the .part name no longer exists, so the destructor's cancel leaves
    // the model file alone.
    m_part.remove();
}

void ModelDownload::onHeaders()
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only status 400 and above fail here; other statuses carry on to the body.
    if (status.isValid() && status.toInt() >= 400) {
        fail(QStringLiteral(
                 "The model server answered %1. It may not be published yet; you can pick a model file "
                 "instead.")
                 .arg(status.toInt()));
    }
}

void ModelDownload::onData()
{
    const QByteArray chunk = m_reply->readAll();
    if (m_part.write(chunk) != chunk.size()) {
        fail(downloadFailed(m_part.errorString()));
        return;
    }
    m_hash.addData(chunk);
}

void ModelDownload::onFinished()
{
    if (m_over)
        return;
    // Drains whatever is still buffered in the reply before the checks, since onData may not have
    // run for the last bytes.
    onData();
    if (m_over)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(downloadFailed(m_reply->errorString()));
        return;
    }
    // The announced length counts the bytes on the wire, which differ from the file's when compressed.
    const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const bool compressed = m_reply->hasRawHeader("Content-Encoding");
    // With Content-Length 1000 and 998 bytes written, this fails; a missing length or a compressed
    // body skips the check and leaves completeness to the hash, when one is set.
    if (announced.isValid() && !compressed && announced.toLongLong() != m_part.size()) {
        fail(downloadFailed(QStringLiteral("The transfer ended before the whole file arrived.")));
        return;
    }
    // toHex gives lower-case, so the expected value must be lower-case too.
    if (!m_expectedSha256.isEmpty() && m_hash.result().toHex() != m_expectedSha256) {
        fail(QStringLiteral("The downloaded model file is damaged. Please download it again."));
        return;
    }
    // Flushing before close lets a late write error reach fail instead of being lost when the file
    // is closed.
    if (!m_part.flush()) {
        fail(downloadFailed(m_part.errorString()));
        return;
    }
    m_part.close();
    // One step that replaces the old file, so no moment exists without a whole model file.
    if (std::rename(QFile::encodeName(m_part.fileName()).constData(),
                    QFile::encodeName(m_destination).constData()) != 0) {
        fail(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Set before the signal so any late progress signal is dropped.
    m_over = true;
    m_reply->deleteLater();
    Q_EMIT succeeded();
}

void ModelDownload::fail(const QString& message)
{
    // Cancel runs first, so the partial file is gone and the reply disconnected before listeners
    // hear failed.
    cancel();
    Q_EMIT failed(message);
}

} // namespace nomira
