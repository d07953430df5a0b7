/*
 * Shows one card per tab whose module declares capabilities, in the order of AppState's tabs. Each
 * card holds an optional note and a PermissionPicker for each capability, and a picked level goes
 * straight to AppState::setPermission. rebuild runs once at construction and again on every
 * ViewRefresh callback. It only tears down and rebuilds the cards when the listed module ids
 * change or the card count no longer matches them.
 */
#include "main/settings/SettingsPermissionsPane.h"

#include "main/settings/SettingsLayout.h"
#include "model/AppState.h"
#include "theme/Card.h"
#include "theme/Icons.h"
#include "theme/PermissionPicker.h"
#include "theme/Theme.h"
#include "theme/ViewRefresh.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nomira {

using SettingsLayout::cardWithSpacing;
using SettingsLayout::note;
using SettingsLayout::paneLayout;

SettingsPermissionsPane::SettingsPermissionsPane(AppState* state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    QVBoxLayout* layout = paneLayout(this);
    layout->addWidget(
        note(QStringLiteral("For each action: Off, Nomira doesn't look. Ask me, she prepares and you "
                            "approve. Free, she acts alone."),
             12, Theme::Tone::muted, this));
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(16);
    layout->addLayout(m_cards);
    new ViewRefresh(m_state, this, [this] { rebuild(); });
    rebuild();
}

void SettingsPermissionsPane::rebuild()
{
    // Built once for the process; modules without an entry get no note, and the notes show in the
    // warn tone.
    static const QHash<Module, QString> notes = {
        {Module::scheduler,
         QStringLiteral("The booking page is hosted online so it works while your computer sleeps.")},
        {Module::calls, QStringLiteral("The video relay only ever sees encrypted data.")},
        {Module::massmail, QStringLiteral("Sends go through your own sending account.")},
        {Module::acquisition, QStringLiteral("Searches go through your own Apollo account.")}};

    // Pickers keep their own state; only a change of the listed modules rebuilds them.
    QStringList wanted;
    // Walking tabs() rather than every module limits the cards to modules shown as tabs and keeps
    // their order.
    for (Module module : m_state->tabs()) {
        if (!Modules::info(module).capabilities.isEmpty())
            wanted << Modules::rawValue(module);
    }
    // An unchanged list leaves the cards alone, so a picker's on-screen level is not reset by
    // unrelated refreshes. On the first call with no qualifying module, both lists are empty and
    // nothing is built.
    if (wanted == m_shownModules && m_cards->count() == wanted.size())
        return;
    m_shownModules = wanted;
    // takeAt(0) returns null once the layout is empty. Deleting each card widget also deletes its
    // pickers and labels, since they are its children.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& id : wanted) {
        // The ids came from Modules::rawValue above, so fromRawValue is expected to map each one
        // back to a module before it is dereferenced.
        const ModuleInfo& info = Modules::info(*Modules::fromRawValue(id));
        Card* card = cardWithSpacing(10, this);
        card->setObjectName(QStringLiteral("permissions-") + id);
        auto* heading = new QHBoxLayout;
        auto* icon = new QLabel(card);
        icon->setPixmap(Icons::pixmap(info.icon, 14, Theme::text(), devicePixelRatioF()));
        heading->addWidget(icon);
        QLabel* title = note(info.title, 13, Theme::Tone::text, card);
        title->setFont(Theme::font(13, QFont::DemiBold));
        heading->addWidget(title, 1);
        card->contentLayout()->addLayout(heading);
        if (notes.contains(info.module))
            card->contentLayout()->addWidget(note(notes.value(info.module), 11.5, Theme::Tone::warn, card));
        for (const Capability& capability : info.capabilities) {
            // The picker starts at the level AppState holds now; later changes made elsewhere do
            // not reach it unless the cards are rebuilt.
            auto* picker = new PermissionPicker(capability, m_state->permission(capability), card);
            picker->setObjectName(QStringLiteral("picker-") + capability.id);
            // capability is captured by value, so the lambda keeps its own copy after the loop
            // variable goes out of scope.
            connect(picker, &PermissionPicker::levelPicked, this,
                    [this, capability](Permission level) { m_state->setPermission(capability, level); });
            card->contentLayout()->addWidget(picker);
        }
        m_cards->addWidget(card);
    }
}

} // namespace nomira
