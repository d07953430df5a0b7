#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QWidget>

namespace nomira::test {

// The visible child of `root` with this object name inside the given row (or anywhere), else null.
template <class T> T* visibleChild(QWidget* root, const QString& name)
{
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
    return true;
}

// The texts of every visible label under `root`.
inline QStringList visibleTexts(QWidget* root)
{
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
