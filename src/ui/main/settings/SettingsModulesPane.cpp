/*
 * Builds one card listing every selectable module with its icon, title, an optional needs-service
 * tag and a switch. Flipping a switch updates the profile's enabled modules through AppState.
 * Whenever ViewRefresh calls back, refresh copies the profile back into the switches. Each switch
 * is found again by its object name, so the name set here and the one looked up in refresh must
 * agree.
 */
#include "main/settings/SettingsModulesPane.h"

#include "main/settings/SettingsLayout.h"
#include "model/AppState.h"
#include "setup/SetupWidgets.h"
#include "theme/Card.h"
#include "theme/Icons.h"
#include "theme/Switch.h"
#include "theme/Tag.h"
#include "theme/Theme.h"
#include "theme/ViewRefresh.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace nomira {

using SettingsLayout::cardWithSpacing;
using SettingsLayout::note;
using SettingsLayout::paneLayout;

SettingsModulesPane::SettingsModulesPane(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    QVBoxLayout* layout = paneLayout(this);
    Card* card = cardWithSpacing(8, this);
    layout->addWidget(card);
    card->contentLayout()->addWidget(
        note(QStringLiteral("Check what shows up as a tab."), 12, Theme::Tone::muted, card));
    for (Module module : Modules::selectable()) {
        const ModuleInfo& info = Modules::info(module);
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel(card);
        icon->setPixmap(Icons::pixmap(info.icon, 14, Theme::text(), devicePixelRatioF()));
        row->addWidget(icon);
        auto* title = note(info.title, 13, Theme::Tone::text, card);
        title->setWordWrap(false);
        row->addWidget(title);
        if (info.needsOnline)
            row->addWidget(SetupWidgets::needsServiceTag(card));
        row->addStretch(1);
        auto* toggle = new Switch(card);
        // refresh looks the switch up by "module-" plus Modules::rawValue(module), so info.id must
        // equal that raw value or findChild finds nothing.
        toggle->setObjectName(QStringLiteral("module-") + info.id);
        toggle->setAccessibleName(info.title);
        // toggled, not clicked: assistive technology's toggle action flips the state without a click.
        connect(toggle, &QCheckBox::toggled, this, [this, module](bool on) {
            // setChecked in refresh also emits toggled. Comparing with the profile makes that echo
            // a no-op: refresh checking an enabled module gives on == true and found == true, so
            // the lambda returns.
            const auto& enabled = m_state->profile().enabledModules;
            if (on == (std::find(enabled.begin(), enabled.end(), module) != enabled.end()))
                return;
            // toggleModuleEnabled flips rather than sets, which is why the guard above must run
            // first.
            m_state->toggleModuleEnabled(module);
            // This runs whichever way the switch moved, so the shown tab falls back to home
            // whenever it is the module just toggled.
            if (m_state->selected() == module)
                m_state->setSelected(Module::home);
        });
        row->addWidget(toggle);
        card->contentLayout()->addLayout(row);
    }
    card->contentLayout()->addWidget(note(SetupWidgets::needsServiceNote(), 11.5, Theme::Tone::muted, card));
    // Later profile changes reach the switches through this callback; the call below sets their
    // first states.
    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

void SettingsModulesPane::refresh()
{
    const auto& enabled = m_state->profile().enabledModules;
    for (Module module : Modules::selectable()) {
        auto* toggle = findChild<QCheckBox*>(QStringLiteral("module-") + Modules::rawValue(module));
        toggle->setChecked(std::find(enabled.begin(), enabled.end(), module) != enabled.end());
    }
}

} // namespace nomira
