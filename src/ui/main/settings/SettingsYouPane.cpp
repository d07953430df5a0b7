/*
 * Shows one card with the first name, the currency and a free-text description of the business.
 * Name and business edits update the profile through AppState::updateProfile, while currency edits
 * go through the ledger operations. refresh runs at construction and on each ViewRefresh callback.
 * It copies the profile's three values back into the fields through showStoredText.
 */
#include "main/settings/SettingsYouPane.h"

#include "main/settings/SettingsLayout.h"
#include "model/AppState.h"
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"
#include "theme/Card.h"
#include "theme/FieldText.h"
#include "theme/InspectorRows.h"
#include "theme/PlainTextEdit.h"
#include "theme/Theme.h"
#include "theme/ViewRefresh.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace nomira {

using SettingsLayout::cardWithSpacing;
using SettingsLayout::note;
using SettingsLayout::paneLayout;

SettingsYouPane::SettingsYouPane(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    QVBoxLayout* layout = paneLayout(this);
    Card* card = cardWithSpacing(10, this);
    layout->addWidget(card);
    m_name = new TextRow(QStringLiteral("First name"), false, card);
    m_name->setObjectName(QStringLiteral("userName"));
    m_currency = new TextRow(QStringLiteral("Currency"), false, card);
    m_currency->setObjectName(QStringLiteral("currency"));
    card->contentLayout()->addWidget(m_name);
    card->contentLayout()->addWidget(m_currency);
    card->contentLayout()->addWidget(note(
        QStringLiteral("Your business, in your words. Nomira uses this everywhere she judges or writes."), 12,
        Theme::Tone::muted, card));
    m_business = new PlainTextEdit(card);
    m_business->setObjectName(QStringLiteral("business"));
    m_business->setAccessibleName(QStringLiteral("Your business"));
    // Tab moves focus to the next control instead of typing a tab character into the description.
    m_business->setTabChangesFocus(true);
    m_business->setFont(Theme::font(12.5));
    m_business->setMinimumHeight(110);
    m_business->setProperty("bordered", true);
    card->contentLayout()->addWidget(m_business);

    connect(m_name, &TextRow::edited, this,
            [this](const QString& text) { m_state->updateProfile([&](Profile& p) { p.userName = text; }); });
    // Currency is not written into the profile here; refresh later reads it back from
    // profile.currency.
    connect(m_currency, &TextRow::edited, this,
            [this](const QString& text) { m_state->operations().ledger().setCurrency(text); });
    // textChanged also fires when refresh puts stored text into the editor. The comparison skips
    // updateProfile when the text already matches the profile, so those refreshes do not write the
    // same text back.
    connect(m_business, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_business->toPlainText();
        if (text != m_state->profile().business)
            m_state->updateProfile([&](Profile& p) { p.business = text; });
    });
    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

void SettingsYouPane::refresh()
{
    const Profile& profile = m_state->profile();
    showStoredText(m_name, profile.userName);
    showStoredText(m_currency, profile.currency);
    showStoredText(m_business, profile.business);
}

} // namespace nomira
