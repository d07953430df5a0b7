#pragma once

#include "services/SecureStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace nomira::test {

// Lets the views finish the refresh they queued after a change, as the event loop does before the user sees
// the screen again.
inline void settleViews()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// The visible child of `root` with this object name inside the given row (or anywhere), else null.
template <class T> T* visibleChild(QWidget* root, const QString& name)
{
    settleViews();
    for (T* child : root->findChildren<T*>(name)) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

// Whether a visible, enabled button with that name exists under `root`.
inline bool canPress(QWidget* root, const QString& name)
{
    auto* button = visibleChild<QAbstractButton>(root, name);
    return button && button->isEnabled();
}

// Clicks the visible button with that name; false when there is none or it is disabled.
inline bool press(QWidget* root, const QString& name)
{
    auto* button = visibleChild<QAbstractButton>(root, name);
    if (!button || !button->isEnabled())
        return false;
    button->click();
    settleViews();
    return true;
}

// The text of the visible label with that name under `root`, else empty.
inline QString labelText(QWidget* root, const char* name)
{
    auto* label = visibleChild<QLabel>(root, QLatin1String(name));
    return label ? label->text() : QString();
}

// The secret the store keeps under the account, read as text; none when there is none.
inline std::optional<QString> storedSecret(const QString& account)
{
    const auto bytes = SecureStore::readSecret(account);
    return bytes ? std::optional<QString>(QString::fromUtf8(*bytes)) : std::nullopt;
}

// The texts of every visible label under `root`.
inline QStringList visibleTexts(QWidget* root)
{
    settleViews();
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

// Catches the links the application opens instead of handing them to a browser.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    OpenedLinks()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~OpenedLinks() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QList<QUrl> links;

public Q_SLOTS:
    void open(const QUrl& url) { links.append(url); }
};

} // namespace nomira::test
