/*
 * The writing module: a document list, a title and text editor, and an inspector with the brief,
 * the write buttons and the text checks. User edits go straight into the profile through AppState
 * bindings or RecordOperations, and refresh redraws everything from the stored documents. The
 * check counts are cached together with the text they were counted for, m_countedText. When an
 * edit was already counted, sameMemory lets refresh see that the stored content is that same
 * string and skip a full recount. m_selectedId picks the document, and m_shownId tells a redraw of
 * the same document from a switch to another one.
 */
#include "modules/writing/WritingView.h"

#include "model/AppState.h"
#include "modules/DesktopServices.h"
#include "modules/ModuleWidgets.h"
#include "modules/NewRecordFocus.h"
#include "modules/RecordSideList.h"
#include "operations/RecordOperations.h"
#include "theme/Divider.h"
#include "theme/EmptyState.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/PaneHeader.h"
#include "theme/ThreePane.h"
#include "theme/ViewRefresh.h"
#include "util/Format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QVBoxLayout>

namespace nomira {

namespace {

// Two texts in the same memory: an edit's text as the editor, the profile and the checks share it, told
// without reading it.
bool sameMemory(const QString& a, const QString& b)
{
    // Compares only the data pointer and the length, never the characters. Two equal texts in
    // separate buffers read as different, which only costs a recount or a text comparison.
    return a.constData() == b.constData() && a.size() == b.size();
}

} // namespace

WritingView::WritingView(AppState* state, RecordOperations* records, QWidget* parent)
    : QWidget(parent), m_state(state), m_records(records)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new RecordSideList(QStringLiteral("Documents"), QStringLiteral("Nothing written yet."),
                                QStringLiteral("New document"), Theme::font(11), false);
    layout->addWidget(new ThreePane(240, 380, m_list, buildMain(), buildInspector()));
    nameParts({{m_list, "list"},
               {m_mainPlaceholder, "mainPlaceholder"},
               {m_inspectorPlaceholder, "inspectorPlaceholder"},
               {m_mainStack, "mainStack"},
               {m_title, "titleField"},
               {m_text, "textEditor"},
               {m_copy, "copyButton"},
               {m_delete, "deleteButton"},
               {m_kind, "kindPicker"},
               {m_brief, "briefField"},
               {m_write, "writeButton"},
               {m_seo, "seoButton"}});

    connect(m_list, &RecordSideList::addClicked, this, &WritingView::addDocument);
    connect(m_list, &RecordSideList::picked, this, [this](const QUuid& id) { select(id); });
    // refresh is handed to a ViewRefresh owned by this view; the direct call fills the screen at
    // once.
    new ViewRefresh(m_state, this, [this] { refresh(); });
    refresh();
}

QWidget* WritingView::buildMain()
{
    m_mainPlaceholder = new EmptyState(
        QStringLiteral("pencil.and.outline"), QStringLiteral("Pick or create a document"),
        QStringLiteral("Give Nomira a brief in the inspector; she writes in your voice, with SEO in mind."));

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("document"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(14, 14, 14, 14);
    m_title = new QLineEdit;
    m_title->setPlaceholderText(QStringLiteral("Title"));
    m_title->setAccessibleName(QStringLiteral("Title"));
    m_title->setFont(Theme::font(18, QFont::DemiBold));
    m_title->setFrame(false);
    Theme::setSurface(m_title, {QColor(), QColor(), 6, 7, 5});
    m_copy = new GhostButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), Theme::text());
    top->addWidget(m_title, 1);
    top->addWidget(m_copy);
    column->addLayout(top);
    column->addWidget(new Divider);

    m_text = new ExactTextEdit;
    m_text->setAccessibleName(QStringLiteral("Text"));
    m_text->setFont(Theme::font(13.5));
    m_text->setTabChangesFocus(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->viewport()->setAutoFillBackground(false);
    Theme::setSurface(m_text, {QColor(), Theme::line(), 6, 12, 12});
    column->addWidget(m_text, 1);

    m_mainStack = new QStackedWidget;
    m_mainStack->addWidget(m_mainPlaceholder);
    m_mainStack->addWidget(page);

    // textEdited fires only for user edits, not for the setText in refresh, so showing a stored
    // title does not write it back.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& title) {
        // The binding is empty when nothing is selected or the selected document is no longer
        // stored; the edit is then dropped.
        if (auto doc = m_selectedId ? m_state->binding(&Profile::docs, *m_selectedId) : std::nullopt)
            doc->update([&](CopyDoc& d) { d.title = title; });
    });
    // The signal carries the text before and after and the edited span, which textEdited uses for
    // an incremental count.
    connect(m_text, &ExactTextEdit::exactTextEdited, this, &WritingView::textEdited);
    connect(m_copy, &GhostButton::clicked, this, &WritingView::copyText);
    return m_mainStack;
}

QWidget* WritingView::buildInspector()
{
    m_inspectorPlaceholder =
        new EmptyState(QStringLiteral("text.alignleft"), QStringLiteral("No document selected"), QString());

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_delete = new GhostButton(QStringLiteral("Delete"), QStringLiteral("trash"), Theme::bad());
    column->addWidget(new PaneHeader(QStringLiteral("Brief"), m_delete));

    auto* what = new InspectorSection(QStringLiteral("What to write"));
    QList<ChoiceRow::Option> kinds;
    for (const QString& kind : copyDocKinds())
        kinds.append({kind, kind});
    m_kind = new ChoiceRow(QStringLiteral("Kind"), kinds);
    m_brief = new TextRow(QStringLiteral("Brief"), true);
    what->addRow(m_kind);
    what->addRow(m_brief);
    QLabel* hint =
        Theme::label(QStringLiteral("Audience, offer, tone, keywords, length. The more specific, the "
                                    "better."),
                     11, QFont::Normal, Theme::Tone::faint);
    hint->setWordWrap(true);
    what->addRow(hint);
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    m_write = new GhostButton(QStringLiteral("Write it"), QStringLiteral("sparkles"), Theme::accent());
    m_seo = new GhostButton(QStringLiteral("SEO brief"), QStringLiteral("magnifyingglass"), Theme::text());
    actionRow->addWidget(m_write);
    actionRow->addWidget(m_seo);
    actionRow->addStretch(1);
    what->addRow(actions);
    column->addWidget(what);

    auto* checks = new InspectorSection(QStringLiteral("Checks"));
    const QString labels[4] = {QStringLiteral("Words"), QStringLiteral("Em dashes"),
                               QStringLiteral("Exclamations"), QStringLiteral("H1")};
    for (int index = 0; index < 4; ++index) {
        m_checks[index] = new ValueRow(labels[index], QString());
        m_checks[index]->setObjectName(QStringLiteral("check%1").arg(index));
        checks->addRow(m_checks[index]);
    }
    column->addWidget(checks);
    column->addStretch(1);

    m_inspectorStack = new QStackedWidget;
    m_inspectorStack->addWidget(m_inspectorPlaceholder);
    m_inspectorStack->addWidget(paneScrollArea(content, true));

    connect(m_delete, &GhostButton::clicked, this, &WritingView::deleteDocument);
    connect(m_kind, &ChoiceRow::picked, this, [this](const QVariant& kind) {
        if (auto doc = m_selectedId ? m_state->binding(&Profile::docs, *m_selectedId) : std::nullopt)
            doc->update([&](CopyDoc& d) { d.kind = kind.toString(); });
    });
    connect(m_brief, &TextRow::edited, this, [this](const QString& brief) {
        if (auto doc = m_selectedId ? m_state->binding(&Profile::docs, *m_selectedId) : std::nullopt)
            doc->update([&](CopyDoc& d) { d.brief = brief; });
    });
    connect(m_write, &GhostButton::clicked, this, [this] { ask(Request::write); });
    connect(m_seo, &GhostButton::clicked, this, [this] { ask(Request::seoBrief); });
    makeLastTabStop(m_delete, content);
    return m_inspectorStack;
}

void WritingView::select(const std::optional<QUuid>& id)
{
    m_selectedId = id;
    refresh();
}

void WritingView::addDocument()
{
    // The new record becomes the selection, and focus moves into the page now shown.
    select(m_records->addDocument());
    focusNewRecord(m_mainStack->currentWidget());
}

void WritingView::copyText()
{
    auto doc = m_selectedId ? m_state->binding(&Profile::docs, *m_selectedId) : std::nullopt;
    if (!doc)
        return;
    DesktopServices::copyText(m_state, doc->get().content, QStringLiteral("Copied."));
}

void WritingView::deleteDocument()
{
    if (!m_selectedId)
        return;
    const QUuid id = *m_selectedId;
    // The row is read before removal so that focus can move to the document that takes its place.
    const int row = m_list->rowOf(id);
    // The selection is cleared first, so the redraw that follows the removal does not look up the
    // removed document.
    m_selectedId.reset();
    m_state->remove(&Profile::docs, id);
    refresh();
    m_list->focusAfterRemoval(row);
}

QCoro::Task<> WritingView::ask(Request request)
{
    // One request at a time across all documents: m_busy blocks a second one, even for another
    // document.
    if (m_state->permission(CapabilityId::copyWrite) == Permission::off || m_busy || !m_selectedId)
        co_return;
    m_busy = true;
    refreshButtons();
    QPointer<WritingView> self(this);
    // The text goes to the document it was asked for, even when the screen has gone meanwhile.
    const RecordOperations::Writing writing =
        request == Request::seoBrief ? RecordOperations::Writing::seoBrief : RecordOperations::Writing::copy;
    // The target id is read before the await. The written text reaches the profile through
    // RecordOperations and is shown by a later refresh, not here.
    QCoro::Task<bool> asking = m_records->writeDocument(*m_selectedId, writing);
    co_await std::move(asking);
    // If the view is gone, there is no button left to reset.
    if (!self)
        co_return;
    m_busy = false;
    refreshButtons();
}

void WritingView::textEdited(const QString& before, const QString& after, const ExactTextEdit::Edit& edit)
{
    auto doc = m_selectedId ? m_state->binding(&Profile::docs, *m_selectedId) : std::nullopt;
    if (!doc)
        return;
    // Counts incrementally only when the cached counts belong to this very before string;
    // otherwise refresh recounts in full.
    if (sameMemory(before, m_countedText)) {
        m_counts = TextChecks::countsAfterEdit(m_counts, before, after, edit.at, edit.removed, edit.added);
        // Keeps after as the counted text, so refresh can skip the full count when the stored
        // content is this same string.
        m_countedText = after;
    }
    m_records->editDocumentText(doc->id(), after);
}

void WritingView::refreshButtons()
{
    // Updates the geometry only for a changed title, since a new title changes the button's size.
    const QString title = m_busy ? QStringLiteral("Writing…") : QStringLiteral("Write it");
    if (m_write->text() != title) {
        m_write->setText(title);
        m_write->updateGeometry();
    }
}

void WritingView::refresh()
{
    const Profile& profile = m_state->profile();
    std::vector<RecordSideList::Item> items;
    items.reserve(profile.docs.size());
    for (const CopyDoc& doc : profile.docs)
        items.push_back({doc.id, doc.title, doc.kind + QStringLiteral(" · ") + shortDate(doc.updatedAt)});
    m_list->setItems(items, m_selectedId);
    refreshButtons();

    auto doc = m_selectedId ? m_state->binding(&Profile::docs, *m_selectedId) : std::nullopt;
    // Page 1 holds the document and its inspector, page 0 the placeholders.
    m_mainStack->setCurrentIndex(doc ? 1 : 0);
    m_inspectorStack->setCurrentIndex(doc ? 1 : 0);
    if (!doc) {
        // Forgetting the shown id makes the next selection count as a switch, so it does not stamp
        // the document.
        m_shownId.reset();
        return;
    }
    // A copy, since the stamp below updates the stored document.
    const CopyDoc current = doc->get();
    // The title is set only when it differs, so typing is not disturbed by setText moving the
    // cursor; showFromStart then scrolls the field to the start of the text.
    if (m_title->text() != current.title) {
        m_title->setText(current.title);
        showFromStart(m_title);
    }
    m_kind->setSelection(current.kind);
    m_brief->setText(current.brief);
    // An edit's text, as the editor gave it, is counted already.
    if (!sameMemory(current.content, m_countedText)) {
        // A full recount, for example after switching documents or when a written result replaces
        // the text.
        m_counts = TextChecks::countsOf(current.content);
        m_countedText = current.content;
    }
    m_checks[0]->setValue(TextChecks::words(m_counts));
    m_checks[1]->setValue(TextChecks::emDashes(m_counts));
    m_checks[2]->setValue(TextChecks::exclamations(m_counts));
    m_checks[3]->setValue(TextChecks::heading(m_counts));

    // Same document as the last redraw; on the first redraw after a selection change, m_shownId
    // differs and this is false.
    const bool sameDocument = m_shownId == current.id;
    m_shownId = current.id;
    // The editor keeps the stored text exactly: only a new stored text (a written result) differs from it.
    if (sameMemory(m_text->exactText(), current.content) || m_text->exactText() == current.content)
        return;
    // Reached only when the stored text differs from the editor's. For example, when "Write it"
    // finishes on the document already shown, the new text replaces the editor's and the document
    // is stamped below; on a switch it is only shown.
    m_text->setExactText(current.content);
    // The editor stamps the document when its text changes under it; a switch to another document is not
    // an edit. Last, since the stamp redraws the screen.
    if (sameDocument)
        doc->update([](CopyDoc& d) { d.updatedAt = Date::now(); });
}

} // namespace nomira
