#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace nomira {

class AppState;
class Engine;

// "Local AI": the on-device model introduced, the engine's status panel in a card, and a note that the
// rest of setup does not depend on it.
class AISetupStep : public QWidget {
    Q_OBJECT
public:
    AISetupStep(AppState* state, Engine* engine, QWidget* parent = nullptr);
};

// "Mail": the guided mail setup, or the connected address once a mail password is stored, or a note that
// the Mail module was not chosen. "Change" forgets the stored password and starts the setup over.
class MailSetupStep : public QWidget {
    Q_OBJECT
public:
    enum class Block { notChosen, connected, setup };

    explicit MailSetupStep(AppState* state, QWidget* parent = nullptr);

    Block block() const { return m_block; }

Q_SIGNALS:
    // The block that held the keyboard was replaced (the setup finished, "Change" pressed).
    void keyboardDisplaced();

private:
    Block chooseBlock() const;
    void refresh();
    void change();

    AppState* m_state;
    // Set when the embedded setup has finished; cleared by "Change".
    bool m_done = false;
    QVBoxLayout* m_layout;
    Block m_block = Block::setup;
    // The card holding the note, the connected line or the setup flow.
    QWidget* m_blockWidget = nullptr;
    QLabel* m_connectedLine = nullptr;
};

} // namespace nomira
