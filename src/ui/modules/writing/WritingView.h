#pragma once

#include "modules/writing/TextChecks.h"
#include "theme/ExactTextEdit.h"

#include <QCoroTask>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLineEdit;
class QStackedWidget;

namespace nomira {

class AppState;
class RecordOperations;
class EmptyState;
class GhostButton;
class TextRow;
class ChoiceRow;
class ValueRow;
class RecordSideList;

// The Writing & SEO module: the written documents on the left, the open one's text in the middle, its
// brief, the model's two actions and the text's checks on the right. The selection and the busy flag
// live only as long as the screen; a model request outlives it and still writes into its document.
class WritingView : public QWidget {
    Q_OBJECT
public:
    enum class Request { write, seoBrief };

    WritingView(AppState* state, RecordOperations* records, QWidget* parent = nullptr);

    std::optional<QUuid> selectedId() const { return m_selectedId; }
    void select(const std::optional<QUuid>& id);
    void addDocument();
    void copyText();
    void deleteDocument();
    // Asks the model from the open document's brief; does nothing while a request runs or when the
    // capability is off.
    QCoro::Task<> ask(Request request);
    bool isBusy() const { return m_busy; }

private:
    QWidget* buildMain();
    QWidget* buildInspector();
    void refresh();
    void refreshButtons();
    void textEdited(const QString& before, const QString& after, const ExactTextEdit::Edit& edit);

    AppState* m_state;
    RecordOperations* m_records;
    std::optional<QUuid> m_selectedId;
    bool m_busy = false;
    // The document whose text the editor shows, to tell an edit of it from a switch to another.
    std::optional<QUuid> m_shownId;
    // The text the checks last counted, and its counts: an edit counts again only around itself.
    QString m_countedText;
    TextChecks::Counts m_counts;

    RecordSideList* m_list = nullptr;
    QStackedWidget* m_mainStack = nullptr;
    EmptyState* m_mainPlaceholder = nullptr;
    QLineEdit* m_title = nullptr;
    GhostButton* m_copy = nullptr;
    ExactTextEdit* m_text = nullptr;
    QStackedWidget* m_inspectorStack = nullptr;
    EmptyState* m_inspectorPlaceholder = nullptr;
    GhostButton* m_delete = nullptr;
    ChoiceRow* m_kind = nullptr;
    TextRow* m_brief = nullptr;
    GhostButton* m_write = nullptr;
    GhostButton* m_seo = nullptr;
    ValueRow* m_checks[4] = {};
};

} // namespace nomira
