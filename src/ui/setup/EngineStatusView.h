#pragma once

#include "services/localai/EngineState.h"
#include "services/localai/ModelSetup.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;

namespace nomira {

class AppState;
class Engine;
class GhostButton;
class PrimaryButton;

// Where the local model stands, with the one or two actions that fit: download it or pick a file, follow
// or cancel a download, retry or restart the server, or check for an Ollama server. It follows the
// engine's state live and keeps nothing of its own.
class EngineStatusView : public QWidget {
    Q_OBJECT
public:
    EngineStatusView(AppState* state, Engine* engine, QWidget* parent = nullptr);

    // What the panel shows for a state; the title of noEngine depends on whether Ollama has the model.
    static QString icon(const EngineState& state);
    static QColor color(const EngineState& state);
    static QString title(const EngineState& state, bool aiOnline);
    static QString detail(const EngineState& state, quint16 enginePort);
    // The download's whole percent, the fraction cut toward zero: "0 %", "99 %".
    static QString percentText(double fraction);

    // Asks whether the model can answer (the engine, else Ollama) and stores the answer in the state.
    QCoro::Task<void> checkOllama();
    // Lets the user pick a model file; the engine boots with the chosen one.
    void chooseModelFile();

private:
    void refresh();
    void showOllamaAnswer(bool found);

    AppState* m_state;
    QPointer<Engine> m_engine;
    ModelSetup m_setup;

    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_detail;
    QWidget* m_downloadRow;
    QProgressBar* m_progress;
    QLabel* m_percent;
    PrimaryButton* m_download;
    GhostButton* m_useFile;
    GhostButton* m_retry;
    GhostButton* m_checkOllama;
    GhostButton* m_restart;
    // Without the engine: what to do to use Ollama, then what the last check found.
    QLabel* m_ollamaLine;
    std::optional<bool> m_ollamaFound;
    QLabel* m_path;
};

} // namespace nomira
