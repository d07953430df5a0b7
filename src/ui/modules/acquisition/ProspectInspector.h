#pragma once

#include "model/RecordRef.h"
#include "model/Records.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace nomira {

class AppState;
class AcquisitionOperations;
class GhostButton;
class TextRow;
class ValueRow;
class PaneHeader;

// One prospect: who they are (the e-mail address editable), the outreach draft in an editor, and the
// actions Draft, Send, Skip and Add to clients. Edits are written through the binding at every
// keystroke. The screen decides what the actions do; this pane only reports them.
class ProspectInspector : public QWidget {
    Q_OBJECT
public:
    ProspectInspector(AppState* state, AcquisitionOperations* acquisition, RecordRef<Prospect> prospect,
                      QWidget* parent = nullptr);

    // Shows the stored prospect; a field being edited keeps its text.
    void refresh();

Q_SIGNALS:
    void draftRequested(const QUuid& id);
    void sendRequested(const QUuid& id);

private:
    AppState* m_state;
    AcquisitionOperations* m_acquisition;
    RecordRef<Prospect> m_prospect;

    PaneHeader* m_header;
    ValueRow* m_title;
    ValueRow* m_company;
    ValueRow* m_where;
    TextRow* m_email;
    ValueRow* m_linkedin;
    QPlainTextEdit* m_draft;
    GhostButton* m_draftButton;
    GhostButton* m_send;
    GhostButton* m_skip;
    GhostButton* m_add;
    QLabel* m_noEmail;
};

} // namespace nomira
