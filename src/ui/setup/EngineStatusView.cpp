/*
 * Shows the on-device engine's state as an icon, title and detail, with the actions that fit it: a
 * progress row while downloading, download and model-file choice when there is no model or a
 * failure, retry after a failure, a local-server check when the build has no engine, restart when
 * ready. The static helpers map each EngineState kind to symbol, colour and text; refresh reads
 * the engine and applies them, and runs on the engine's stateChanged, the app state's
 * aiOnlineChanged and a ViewRefresh. Actions go to m_setup, built from the same engine; the
 * local-server check goes through the app state.
 */
#include "setup/EngineStatusView.h"

#include "model/AppState.h"
#include "services/localai/Engine.h"
#include "theme/GhostButton.h"
#include "theme/Icons.h"
#include "theme/PrimaryButton.h"
#include "theme/Theme.h"
#include "theme/ViewRefresh.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace nomira {

namespace {

using Kind = EngineState::Kind;

// Shown in the detail text for a missing model.
const QString modelSize = QStringLiteral("about 16 GB");
constexpr int iconSize = 24;
// The bar's range is 0 to 1000, so a fraction is shown in tenths of a percent: 0.4567 gives 456.
constexpr int progressSteps = 1000;

// One line of text that is shortened in the middle when it does not fit.
class MiddleElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The full text is kept apart from what is drawn; tooltip and accessible name always carry all
    // of it.
    void setFullText(const QString& text)
    {
        m_full = text;
        setToolTip(text);
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    const QString& fullText() const { return m_full; }

    // A minimum width of 0 lets layouts squeeze the label as far as they like, while sizeHint
    // still asks for the full text's width.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(m_full), fontMetrics().height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // Middle elision keeps the start and the end of the text and drops the centre, fitted to
        // the current width on each paint.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
    }

private:
    QString m_full;
};

} // namespace

// Downloading and starting share one symbol, as do noEngine and noModel; a kind outside the switch
// gives an empty name.
QString EngineStatusView::icon(const EngineState& state)
{
    switch (state.kind()) {
    case Kind::downloading:
    case Kind::starting:
        return QStringLiteral("arrow.triangle.2.circlepath");
    case Kind::failed:
        return QStringLiteral("exclamationmark.triangle.fill");
    case Kind::noEngine:
    case Kind::noModel:
        return QStringLiteral("circle.dashed");
    case Kind::ready:
        return QStringLiteral("checkmark.circle.fill");
    }
    return {};
}

QColor EngineStatusView::color(const EngineState& state)
{
    switch (state.kind()) {
    case Kind::downloading:
    case Kind::starting:
        return Theme::accent();
    case Kind::failed:
        return Theme::bad();
    case Kind::noEngine:
    case Kind::noModel:
        return Theme::faint();
    case Kind::ready:
        return Theme::good();
    }
    return Theme::faint();
}

QString EngineStatusView::title(const EngineState& state, bool aiOnline)
{
    switch (state.kind()) {
    case Kind::downloading:
        return QStringLiteral("Downloading Nomira's model…");
    case Kind::failed:
        // A failure shows the engine's own message as the title.
        return state.message();
    case Kind::noEngine:
        // The only kind whose title depends on aiOnline, which is why refresh also runs on
        // aiOnlineChanged.
        return aiOnline ? QStringLiteral("Using Ollama (developer build)")
                        : QStringLiteral("No engine in this build");
    case Kind::noModel:
        return QStringLiteral("Model not installed");
    case Kind::starting:
        return QStringLiteral("Loading the model into memory…");
    case Kind::ready:
        return QStringLiteral("Nomira's model is ready");
    }
    return {};
}

QString EngineStatusView::detail(const EngineState& state, quint16 enginePort)
{
    switch (state.kind()) {
    case Kind::downloading:
        return QStringLiteral("Large file. Leave the app open; you can keep setting things up.");
    case Kind::failed:
        return QStringLiteral("Pick the model file again or retry.");
    case Kind::noEngine:
        return QStringLiteral(
            "This build has no bundled engine; it talks to Ollama on this computer instead.");
    case Kind::noModel:
        return QStringLiteral("One download of ") + modelSize +
               QStringLiteral(
                   ", kept in Nomira's data folder. Or point Nomira at a model file you already have.");
    case Kind::starting:
        return QStringLiteral("First start takes up to a minute while 16 GB is mapped into memory.");
    case Kind::ready:
        // The engine's configured port is put into the text.
        return QStringLiteral("Running inside the app at 127.0.0.1:%1. Nothing leaves this computer.")
            .arg(enginePort);
    }
    return {};
}

QString EngineStatusView::percentText(double fraction)
{
    // The cast drops the fraction rather than rounding: 0.999 gives "99 %", so "100 %" shows only
    // at 1.0.
    return QString::asprintf("%lld", static_cast<long long>(fraction * 100)) + QStringLiteral(" %");
}

// m_setup is built from the same engine the view reads its state from.
EngineStatusView::EngineStatusView(AppState* state, Engine* engine, QWidget* parent)
    : QWidget(parent), m_state(state), m_engine(engine), m_setup(engine)
{
    setObjectName(QStringLiteral("engineStatus"));
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("engineIcon"));
    m_icon->setFixedSize(iconSize, iconSize);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("engineTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(Theme::font(13, QFont::DemiBold));
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("engineDetail"));
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setWordWrap(true);
    m_detail->setFont(Theme::font(11.5));
    Theme::setTone(m_detail, Theme::Tone::muted);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(m_icon);
    header->addLayout(texts, 1);

    m_downloadRow = new QWidget(this);
    m_progress = new QProgressBar(m_downloadRow);
    m_progress->setObjectName(QStringLiteral("downloadProgress"));
    m_progress->setRange(0, progressSteps);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(320);
    m_progress->setFixedHeight(6);
    m_progress->setAccessibleName(QStringLiteral("Download progress"));
    m_percent = new QLabel(m_downloadRow);
    m_percent->setObjectName(QStringLiteral("downloadPercent"));
    m_percent->setFont(Theme::font(11));
    Theme::setTone(m_percent, Theme::Tone::muted);
    auto* cancel = new GhostButton(QStringLiteral("Cancel"), QString(), Theme::text(), m_downloadRow);
    cancel->setObjectName(QStringLiteral("cancelDownload"));
    auto* downloadLayout = new QHBoxLayout(m_downloadRow);
    downloadLayout->setContentsMargins(0, 0, 0, 0);
    downloadLayout->addWidget(m_progress, 1);
    downloadLayout->addWidget(m_percent);
    downloadLayout->addWidget(cancel);
    downloadLayout->addStretch(0);

    m_download = new PrimaryButton(QStringLiteral("Download the model"), this);
    m_download->setObjectName(QStringLiteral("download"));
    m_useFile =
        new GhostButton(QStringLiteral("Use a model file…"), QStringLiteral("folder"), Theme::text(), this);
    m_useFile->setObjectName(QStringLiteral("useModelFile"));
    m_retry = new GhostButton(QStringLiteral("Retry"), QString(), Theme::text(), this);
    m_retry->setObjectName(QStringLiteral("retry"));
    m_checkOllama = new GhostButton(QStringLiteral("Check Ollama"), QString(), Theme::text(), this);
    m_checkOllama->setObjectName(QStringLiteral("checkOllama"));
    m_restart = new GhostButton(QStringLiteral("Restart engine"), QString(), Theme::text(), this);
    m_restart->setObjectName(QStringLiteral("restart"));
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    for (QWidget* button :
         {static_cast<QWidget*>(m_download), static_cast<QWidget*>(m_useFile), static_cast<QWidget*>(m_retry),
          static_cast<QWidget*>(m_checkOllama), static_cast<QWidget*>(m_restart)})
        actions->addWidget(button);
    actions->addStretch(1);

    m_ollamaLine = new QLabel(this);
    m_ollamaLine->setObjectName(QStringLiteral("ollamaLine"));
    m_ollamaLine->setTextFormat(Qt::PlainText);
    m_ollamaLine->setWordWrap(true);
    m_ollamaLine->setFont(Theme::font(11.5));

    auto* path = new MiddleElidedLabel(this);
    path->setObjectName(QStringLiteral("modelPath"));
    path->setFont(Theme::monoFont(10.5));
    Theme::setTone(path, Theme::Tone::faint);
    m_path = path;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(header);
    layout->addWidget(m_downloadRow);
    layout->addLayout(actions);
    layout->addWidget(m_ollamaLine);
    layout->addWidget(m_path);

    connect(cancel, &QAbstractButton::clicked, this, [this] { m_setup.cancelDownload(); });
    connect(m_download, &QAbstractButton::clicked, this, [this] { m_setup.download(); });
    connect(m_useFile, &QAbstractButton::clicked, this, &EngineStatusView::chooseModelFile);
    // Retry after a failure and Restart when ready both call m_setup.restart.
    for (GhostButton* start : {m_retry, m_restart}) {
        connect(start, &QAbstractButton::clicked, this, [this] { m_setup.restart(); });
    }
    connect(m_checkOllama, &QAbstractButton::clicked, this, [this] { checkOllama(); });
    // Engine changes, the online flag and app-state refreshes all lead to the same full refresh.
    connect(engine, &Engine::stateChanged, this, &EngineStatusView::refresh);
    connect(state, &AppState::aiOnlineChanged, this, &EngineStatusView::refresh);
    new ViewRefresh(state, this, [this] { refresh(); });
    refresh();
}

QCoro::Task<void> EngineStatusView::checkOllama()
{
    // The answer lands in the state even when the panel is gone by then.
    QPointer<EngineStatusView> self(this);
    QCoro::Task<bool> check = m_state->checkModel();
    const bool online = co_await std::move(check);
    // The answer is shown only if this view still exists after the await.
    if (self)
        showOllamaAnswer(online);
}

void EngineStatusView::showOllamaAnswer(bool found)
{
    // m_ollamaFound stays unset until the first check, which refresh shows as the instruction
    // text.
    m_ollamaFound = found;
    refresh();
}

void EngineStatusView::chooseModelFile()
{
    // Parented to the top-level window; open() shows it without blocking, and WA_DeleteOnClose
    // frees it once closed.
    auto* dialog = new QFileDialog(window(), QStringLiteral("Pick Nomira's model file (nomira-q4_k_m.gguf)"));
    dialog->setObjectName(QStringLiteral("modelFileDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda holds its own copy of m_setup and uses the dialog as context, so the connection
    // ends with the dialog.
    connect(dialog, &QFileDialog::fileSelected, dialog,
            [setup = m_setup](const QString& path) mutable { setup.useModelFile(path); });
    dialog->open();
}

void EngineStatusView::refresh()
{
    // Without an engine nothing is updated, leaving the widgets as they stand.
    if (!m_engine)
        return;
    const EngineState& state = m_engine->state();
    const Kind kind = state.kind();
    const QString symbol = icon(state);
    m_icon->setPixmap(Icons::pixmap(symbol, iconSize, color(state), devicePixelRatioF()));
    m_icon->setAccessibleName(Icons::description(symbol));
    m_icon->setProperty("symbol", symbol);
    m_title->setText(title(state, m_state->aiOnline()));
    m_detail->setText(detail(state, m_engine->config().enginePort));

    m_downloadRow->setVisible(kind == Kind::downloading);
    // Set even while the row is hidden: a fraction of 0.25 gives 250 of 1000 and "25 %".
    m_progress->setValue(int(state.fraction() * progressSteps));
    m_percent->setText(percentText(state.fraction()));

    m_download->setVisible(kind == Kind::noModel || kind == Kind::failed);
    m_useFile->setVisible(kind == Kind::noModel || kind == Kind::failed);
    m_retry->setVisible(kind == Kind::failed);
    m_checkOllama->setVisible(kind == Kind::noEngine);
    m_restart->setVisible(kind == Kind::ready);

    // Each press answers, either way: the title alone changes only when Ollama has the model.
    m_ollamaLine->setVisible(kind == Kind::noEngine);
    // Three texts from m_ollamaFound: unset gives the instruction, true the check mark, false the
    // warning.
    const auto [ollamaText, ollamaTone] =
        !m_ollamaFound
            ? std::pair(QStringLiteral("To use it, start Ollama on this computer with a model named "
                                       "\"nomira\", then press Check Ollama."),
                        Theme::Tone::muted)
        : *m_ollamaFound
            ? std::pair(QStringLiteral("✓ Ollama answered with the model \"nomira\"."), Theme::Tone::good)
            : std::pair(
                  QStringLiteral("Ollama did not answer with a model named \"nomira\": it is not running "
                                 "on this computer, or it lacks that model. Start it with the model, then "
                                 "check again."),
                  Theme::Tone::warn);
    // Text and tone are set only on a change; since the tone follows the text, comparing text is
    // enough.
    if (m_ollamaLine->text() != ollamaText) {
        m_ollamaLine->setText(ollamaText);
        Theme::setTone(m_ollamaLine, ollamaTone);
    }

    const std::optional<QString> file = m_engine->modelFile();
    // An empty string when there is no file, so the tooltip and accessible name are cleared too.
    static_cast<MiddleElidedLabel*>(m_path)->setFullText(file.value_or(QString()));
    // The path line shows only while the engine reports a model file.
    m_path->setVisible(file.has_value());
}

} // namespace nomira
