/*
 * Shows where the encrypted store lives and offers one button that erases everything after a
 * confirmation. confirmErase builds a window-modal message box whose destructive button alone
 * calls AppState::eraseEverything. A complete erase emits erased, which closes the settings sheet;
 * a partial one keeps the pane open and lists what remains in a red note.
 */
#include "main/settings/SettingsDataPane.h"

#include "main/settings/SettingsLayout.h"
#include "model/AppState.h"
#include "services/SecureStore.h"
#include "theme/Card.h"
#include "theme/DialogClicks.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/KeyHolds.h"
#include "theme/Theme.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace nomira {

using SettingsLayout::cardWithSpacing;
using SettingsLayout::note;
using SettingsLayout::paneLayout;

SettingsDataPane::SettingsDataPane(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    QVBoxLayout* layout = paneLayout(this);
    Card* card = cardWithSpacing(10, this);
    card->contentLayout()->addWidget(new ValueRow(QStringLiteral("Store"), SecureStore::folder(), card));
    card->contentLayout()->addWidget(
        note(QStringLiteral("One encrypted file. The key is in your system keyring. "
                            "Delete both with one click:"),
             12, Theme::Tone::muted, card));
    auto* erase = new GhostButton(QStringLiteral("Erase everything, files and keys"), QStringLiteral("trash"),
                                  Theme::bad(), card);
    erase->setObjectName(QStringLiteral("erase"));
    connect(erase, &GhostButton::clicked, this, &SettingsDataPane::confirmErase);
    card->contentLayout()->addWidget(erase, 0, Qt::AlignLeft);
    // Hidden until an erase leaves something behind; nothing hides it again afterwards.
    m_leftOver = note(QString(), 12, Theme::Tone::bad, card);
    m_leftOver->setObjectName(QStringLiteral("eraseLeftOver"));
    m_leftOver->hide();
    card->contentLayout()->addWidget(m_leftOver);
    layout->addWidget(card);
}

void SettingsDataPane::confirmErase()
{
    // A new box is built for each click and deleted on close, so no earlier dialog is reused.
    auto* box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Erase all of Nomira's data on this computer?"),
        QStringLiteral("Erase all of Nomira's data on this computer?"), QMessageBox::Cancel, window());
    box->setObjectName(QStringLiteral("eraseConfirmation"));
    box->setInformativeText(
        QStringLiteral("Profile, clients, invoices, synced emails, permissions and passwords. "
                       "This cannot be undone."));
    QPushButton* confirm = box->addButton(QStringLiteral("Erase everything"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmErase"));
    // Return never erases: Cancel is the default and the erase button is never taken for one.
    confirm->setAutoDefault(false);
    box->setDefaultButton(QMessageBox::Cancel);
    // Escape also maps to Cancel, so clicking the destructive button is the one way to erase.
    box->setEscapeButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    KeyHolds::instance().keepOutHeldKeys(box);
    keepClicksInDialog(box);
    // Tied to that button's clicked signal rather than to the box's result, so the erase runs on
    // that button alone.
    connect(confirm, &QPushButton::clicked, this, [this] {
        const SecureStore::EraseResult result = m_state->eraseEverything();
        if (result.complete()) {
            Q_EMIT erased();
            return;
        }
        // Names each part that survived; when both fail the note reads "Some data could not be
        // removed: the folder <store folder> and passwords in the system keyring."
        QStringList left;
        if (!result.folderRemoved)
            left << QStringLiteral("the folder %1").arg(SecureStore::folder());
        if (!result.secretsRemoved)
            left << QStringLiteral("passwords in the system keyring");
        m_leftOver->setText(
            QStringLiteral("Some data could not be removed: %1.").arg(left.join(QStringLiteral(" and "))));
        m_leftOver->show();
    });
    // open returns at once; the erase happens in the slot above.
    box->open();
}

} // namespace nomira
