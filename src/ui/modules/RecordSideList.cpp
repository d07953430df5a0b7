/*
 * A side list of records: a header with an add button, a text shown when there are no records, and
 * a column of RecordRows in a scroll area. setItems writes each item into the row at its index and
 * then trims the rows to the item count, so rows are reused rather than rebuilt. A click on a row
 * emits picked with the id that row shows at that moment; the add button emits addClicked.
 */
#include "modules/RecordSideList.h"

#include "modules/ModuleWidgets.h"
#include "modules/RecordRow.h"
#include "theme/PaneHeader.h"
#include "theme/Theme.h"
#include "theme/ToolButton.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nomira {

RecordSideList::RecordSideList(const QString& title, const QString& emptyText, const QString& addName,
                               const QFont& detailFont, bool wrapTitles, QWidget* parent)
    : QWidget(parent), m_detailFont(detailFont), m_wrapTitles(wrapTitles),
      m_add(new SymbolButton(QStringLiteral("plus"), 12, Theme::muted(), addName)),
      m_empty(Theme::label(emptyText, 12, QFont::Normal, Theme::Tone::muted)), m_list(new QVBoxLayout),
      m_rows(m_list, 0, [this] { return makeRow(); })
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new PaneHeader(title, m_add));
    m_add->setObjectName(QStringLiteral("addButton"));
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setContentsMargins(14, 14, 14, 14);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty);

    auto* rows = new QWidget;
    rows->setLayout(m_list);
    m_list->setContentsMargins(8, 8, 8, 8);
    m_list->setSpacing(2);
    // The stretch takes the height the rows leave, so they stay packed together instead of
    // spreading.
    m_list->addStretch(1);
    layout->addWidget(paneScrollArea(rows, false), 1);

    connect(m_add, &SymbolButton::clicked, this, &RecordSideList::addClicked);
}

RecordRow* RecordSideList::makeRow()
{
    auto* row = new RecordRow(m_detailFont, m_wrapTitles);
    // The id is read when the click happens, so a reused row reports the record it shows now.
    connect(row, &RecordRow::clicked, this, [this, row] { Q_EMIT picked(row->recordId()); });
    return row;
}

int RecordSideList::rowOf(const QUuid& id) const
{
    return m_rows.indexWhere([&](const RecordRow* row) { return row->recordId() == id; });
}

void RecordSideList::focusAfterRemoval(int index)
{
    // When no row can take the keyboard, it goes to the add button.
    if (!m_rows.focusAfterRemoval(index))
        m_add->setFocus(Qt::OtherFocusReason);
}

void RecordSideList::setItems(const std::vector<Item>& items, const std::optional<QUuid>& selected)
{
    m_empty->setVisible(items.empty());
    for (int index = 0; index < int(items.size()); ++index) {
        const Item& item = items[size_t(index)];
        // An empty `selected` equals no id, so no row is marked.
        m_rows.at(index)->setRecord(item.id, item.title, item.detail, selected == item.id);
    }
    m_rows.trim(int(items.size()));
    // The count of records shown, taken from the items just given.
    m_shown = int(items.size());
}

} // namespace nomira
