/*
 * Builds the first-run flow as a header strip, a scrolling centred column that holds one page at a
 * time, and a footer with Back, Continue and the final open button. setStep is the one path that
 * changes position: it clamps the index, deletes the old page, builds the new one through
 * buildPage, then refreshes header and footer and places the keyboard, in that order. Continue is
 * gated twice: refreshFooter disables it from canContinue, which is hooked to the app state
 * through ViewRefresh, and the click handler checks canContinue again. The last button hands over
 * to AppState::finishOnboarding; nothing else here ends the flow.
 */
#include "onboarding/OnboardingView.h"

#include "model/AppState.h"
#include "onboarding/OnboardingFormSteps.h"
#include "onboarding/OnboardingSetupSteps.h"
#include "setup/SetupWidgets.h"
#include "theme/Divider.h"
#include "theme/GhostButton.h"
#include "theme/Icons.h"
#include "theme/PrimaryButton.h"
#include "theme/Theme.h"
#include "theme/ViewRefresh.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nomira {

// The order must match the Step enum below. The list's size bounds setStep, sets how many capsules
// and titles the strip gets, and gives the N in "Step k of N".
const QStringList OnboardingView::steps = {
    QStringLiteral("Welcome"),     QStringLiteral("You"),      QStringLiteral("Modules"),
    QStringLiteral("Permissions"), QStringLiteral("Local AI"), QStringLiteral("Mail"),
    QStringLiteral("Ready"),
};

namespace {

// Maximum width of the page column in pixels; a wider window gives the extra to the two side
// stretches.
constexpr int contentWidth = 760;

// Indices into steps; buildPage and canContinue switch on these, so a title added to steps needs
// the same slot here. readyStep is the last one and is reached through buildPage's default case.
enum Step { welcomeStep, youStep, modulesStep, permissionsStep, aiStep, mailStep, readyStep };

// setAutoFillBackground is what makes Qt paint the Window role at all; without it the palette
// colour set below would not show.
void fill(QWidget* widget, const QColor& color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

// One bar of the step strip: a 3-high capsule in its colour.
class Capsule : public QWidget {
public:
    // The bar is 3 pixels high and expanding, so with stretch 1 per entry every capsule in the
    // strip gets an equal share of the width.
    explicit Capsule(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(3);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setColor(const QColor& color)
    {
        m_color = color;
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        // A radius of half the height gives fully round ends: with height 3, the radius is 1.5.
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
    }

private:
    QColor m_color;
};

// The application's icon, 72 by 72 with rounded corners; the assistant's symbol when the application
// has no icon.
class AppIcon : public QWidget {
public:
    explicit AppIcon(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(72, 72);
        setAccessibleName(QStringLiteral("Nomira"));
    }

protected:
    // The rounded clip is set before either branch, so both the window icon and the fallback get
    // the 16-pixel corners.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(rect(), 16, 16);
        painter.setClipPath(clip);
        const QIcon icon = QGuiApplication::windowIcon();
        if (!icon.isNull()) {
            // With a window icon set, it is scaled into the whole 72 square and nothing else is
            // drawn.
            icon.paint(&painter, rect());
            return;
        }
        painter.fillRect(rect(), Theme::accentSoft());
        const int size = 36;
        // The 36 symbol is centred: (72 - 36) / 2 puts it 18 pixels in from each edge.
        painter.drawPixmap(
            (width() - size) / 2, (height() - size) / 2,
            Icons::pixmap(QStringLiteral("sparkles"), size, Theme::accent(), devicePixelRatioF()));
    }
};

// The pixmap is rendered at the parent's device pixel ratio so it stays sharp on dense screens,
// while the label is fixed to the logical size.
QLabel* symbolLabel(const QString& symbol, int size, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(symbol, size, color, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    label->setAccessibleName(Icons::description(symbol));
    return label;
}

} // namespace

OnboardingView::OnboardingView(AppState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    fill(this, Theme::bg());

    // widgetResizable lets the canvas follow the viewport width, and with the horizontal bar off a
    // narrow window wraps the column's text instead of scrolling sideways.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("onboardingContent"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The fields inside take the focus; the area itself is no Tab stop.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* canvas = new QWidget(m_scroll);
    fill(canvas, Theme::bg());
    auto* centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(48, 36, 48, 36);
    centring->setSpacing(0);
    auto* column = new QWidget(canvas);
    column->setObjectName(QStringLiteral("onboardingColumn"));
    column->setMaximumWidth(contentWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column's layout; the stretch added next stays below whatever page is inserted at index
    // 0, so a short page sits at the top.
    m_pageHolder = new QVBoxLayout(column);
    m_pageHolder->setContentsMargins(0, 0, 0, 0);
    m_pageHolder->setSpacing(22);
    m_pageHolder->addStretch(1);
    // The column takes the width first, up to its maximum; the stretches share what is left.
    centring->addStretch(1);
    // With weights 1000 against 1 and 1, the column grows to its 760 maximum before either side
    // stretch takes a pixel.
    centring->addWidget(column, 1000);
    centring->addStretch(1);
    m_scroll->setWidget(canvas);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header());
    layout->addWidget(m_scroll, 1);
    layout->addWidget(new Divider(Qt::Horizontal, this));
    layout->addWidget(footer());

    // Keeps the footer in step with the app state, so edits made inside a page can enable or
    // disable Continue.
    new ViewRefresh(m_state, this, [this] { refreshFooter(); });
    // Must come after header and footer are built: setStep touches the step label, the capsules
    // and all three footer buttons.
    setStep(welcomeStep);
}

// A 52-high top bar with the wordmark and step label, then the strip with one capsule and one
// title per entry of steps.
QWidget* OnboardingView::header()
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("onboardingHeader"));
    fill(header, Theme::panel());

    auto* top = new QWidget(header);
    top->setFixedHeight(52);
    auto* topRow = new QHBoxLayout(top);
    // The wordmark sits where the main window's top bar has it.
    topRow->setContentsMargins(18, 0, 20, 0);
    topRow->addWidget(SetupWidgets::wordmark(17, top));
    topRow->addStretch(1);
    m_stepLabel = new QLabel(top);
    m_stepLabel->setObjectName(QStringLiteral("stepLabel"));
    m_stepLabel->setFont(Theme::font(11.5));
    Theme::setTone(m_stepLabel, Theme::Tone::faint);
    topRow->addWidget(m_stepLabel);

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(48, 0, 48, 14);
    strip->setSpacing(6);
    for (const QString& title : steps) {
        auto* entry = new QVBoxLayout;
        entry->setSpacing(6);
        auto* capsule = new Capsule(header);
        auto* label = new QLabel(title, header);
        label->setAlignment(Qt::AlignHCenter);
        entry->addWidget(capsule);
        entry->addWidget(label);
        strip->addLayout(entry, 1);
        // Appending in steps order ties index i of both lists to step i, which refreshHeader
        // relies on.
        m_capsules.append(capsule);
        m_stripTitles.append(label);
    }

    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(top);
    layout->addLayout(strip);
    layout->addWidget(new Divider(Qt::Horizontal, header));
    return header;
}

// Both primary buttons sit in the row; refreshFooter shows only one of them at a time.
QWidget* OnboardingView::footer()
{
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("onboardingFooter"));
    fill(footer, Theme::panel());
    m_back = new GhostButton(QStringLiteral("Back"), QString(), Theme::text(), footer);
    m_back->setObjectName(QStringLiteral("back"));
    m_continue = new PrimaryButton(QStringLiteral("Continue"), footer);
    m_continue->setObjectName(QStringLiteral("continue"));
    m_open = new PrimaryButton(QStringLiteral("Open Nomira"), footer);
    m_open->setObjectName(QStringLiteral("openNomira"));

    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(48, 16, 48, 16);
    row->addWidget(m_back);
    row->addStretch(1);
    row->addWidget(m_continue);
    row->addWidget(m_open);

    // Back leans on setStep's clamp; refreshFooter also hides it on the first step.
    connect(m_back, &QAbstractButton::clicked, this, [this] { setStep(m_step - 1); });
    connect(m_continue, &QAbstractButton::clicked, this, [this] {
        // Checked again at click time as well as through the disabled state.
        if (canContinue())
            setStep(m_step + 1);
    });
    // m_state is the connection context, so the connection ends when the state object is
    // destroyed.
    connect(m_open, &QAbstractButton::clicked, m_state, &AppState::finishOnboarding);
    return footer;
}

// Reads the live profile each time. On "You" a name of only spaces fails, since it is trimmed
// first; on "Modules" at least one enabled module is needed; every other step, AI and Mail
// included, lets the user go on.
bool OnboardingView::canContinue() const
{
    const Profile& profile = m_state->profile();
    switch (m_step) {
    case youStep:
        return !SetupWidgets::horizontallyTrimmed(profile.userName).isEmpty();
    case modulesStep:
        return !profile.enabledModules.empty();
    default:
        return true;
    }
}

void OnboardingView::setStep(int step)
{
    // Clamped to the list: 7 becomes 6 and -1 becomes 0.
    m_step = qBound(0, step, int(steps.size()) - 1);
    // Each page starts afresh: its own view state goes with the page it leaves.
    if (m_page) {
        // Removed from the layout first so it stops being placed; deleteLater defers the delete to
        // the event loop, so the old page and its children live until control returns there.
        m_pageHolder->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_page = buildPage(m_step);
    // Index 0 puts the page above the column's trailing stretch.
    m_pageHolder->insertWidget(0, m_page);
    m_page->show();
    // Scrolls back to the top, so a new page does not open at the old page's scroll position.
    m_scroll->ensureVisible(0, 0);
    refreshHeader();
    refreshFooter();
    // Runs last, after refreshFooter, so its check of the Continue button sees the new step's
    // visibility.
    placeKeyboard();
}

void OnboardingView::placeKeyboard()
{
    // A step starts on its first field (a page without one on the way on), never on a button that acts
    // ("Change", "Download the model") nor on whatever followed the button pressed; a key still held from
    // the last step does nothing there.
    QWidget* first = SetupWidgets::firstField(m_page);
    // isVisibleTo(this) asks about visibility relative to this view, so the choice holds even
    // before the window itself is shown; on the last step Continue is hidden and the open button
    // takes the keyboard.
    if (!first)
        first = m_continue->isVisibleTo(this) ? static_cast<QWidget*>(m_continue) : m_open;
    first->setFocus(Qt::TabFocusReason);
}

// Every page is parented to the column widget; the Mail page's keyboardDisplaced is wired to
// placeKeyboard so focus is placed again when its inner block is replaced.
QWidget* OnboardingView::buildPage(int step)
{
    QWidget* parent = m_pageHolder->parentWidget();
    switch (step) {
    case welcomeStep:
        return welcomePage();
    case youStep:
        return new YouStep(m_state, parent);
    case modulesStep:
        return new ModulesStep(m_state, parent);
    case permissionsStep:
        return new PermissionsStep(m_state, parent);
    case aiStep:
        return new AISetupStep(m_state, &m_state->engine(), parent);
    case mailStep: {
        auto* page = new MailSetupStep(m_state, parent);
        connect(page, &MailSetupStep::keyboardDisplaced, this, &OnboardingView::placeKeyboard);
        return page;
    }
    // readyStep and any other index fall through to the closing page.
    default:
        return donePage();
    }
}

// Fixed content only; the spacing of 22 matches the spacing of the column the page sits in.
QWidget* OnboardingView::welcomePage()
{
    auto* page = new QWidget(m_pageHolder->parentWidget());
    page->setObjectName(QStringLiteral("welcomePage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);
    layout->addWidget(new AppIcon(page));
    layout->addWidget(
        title(QStringLiteral("Hi, I'm Nomira."),
              QStringLiteral("Your AI assistant, living on this computer. I read, sort, write and act "
                             "for you. Everything I learn stays on this machine. No AI company ever "
                             "sees your data."),
              page));
    auto* points = new QVBoxLayout;
    points->setSpacing(12);
    points->addWidget(point(QStringLiteral("desktopcomputer"),
                            QStringLiteral("The AI model runs on your computer, not in the cloud."), page));
    points->addWidget(point(QStringLiteral("lock"),
                            QStringLiteral("Your data is encrypted; the key lives in your system keyring."),
                            page));
    points->addWidget(
        point(QStringLiteral("hand.raised"),
              QStringLiteral("For every action you decide: I act alone, I ask, or I don't look."), page));
    layout->addLayout(points);
    auto* minutes = new QLabel(QStringLiteral("The next steps take about five minutes."), page);
    minutes->setFont(Theme::font(12));
    Theme::setTone(minutes, Theme::Tone::faint);
    layout->addWidget(minutes);
    return page;
}

QWidget* OnboardingView::donePage()
{
    auto* page = new QWidget(m_pageHolder->parentWidget());
    page->setObjectName(QStringLiteral("readyPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(symbolLabel(QStringLiteral("checkmark.seal.fill"), 40, Theme::good(), page));
    // The user's name is used as typed, untrimmed; the title label is plain text, so it is shown
    // literally.
    layout->addWidget(
        title(QStringLiteral("All set, ") + m_state->profile().userName + QStringLiteral("."),
              QStringLiteral("Your modules are tabs at the top. Permissions change any time in "
                             "Settings. If you ever want to wipe everything, one button does it: "
                             "files and keys."),
              page));
    return page;
}

// The heading is plain text with word wrap, so a long title breaks across lines rather than
// widening the column.
QWidget* OnboardingView::title(const QString& title, const QString& subtitle, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* heading = new QLabel(title, block);
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setFont(Theme::font(30, QFont::Bold));
    auto* sub = SetupWidgets::textLine(subtitle, 14, Theme::Tone::muted, block);
    sub->setObjectName(QStringLiteral("pageSubtitle"));
    layout->addWidget(heading);
    layout->addWidget(sub);
    return block;
}

QWidget* OnboardingView::point(const QString& symbol, const QString& text, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // A 28 square badge with the symbol, at Theme::symbolSize(14), centred on a soft accent
    // surface with 8-pixel corners.
    auto* badge = new QLabel(line);
    badge->setFixedSize(28, 28);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(
        Icons::pixmap(symbol, Theme::symbolSize(14), Theme::accent(), line->devicePixelRatioF()));
    Theme::setSurface(badge, {Theme::accentSoft(), QColor(), 8});
    badge->setAccessibleName(Icons::description(symbol));

    auto* label = new QLabel(text, line);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(13));
    layout->addWidget(badge);
    // Stretch 1 gives the text all the width the badge leaves.
    layout->addWidget(label, 1);
    return line;
}

void OnboardingView::refreshHeader()
{
    // For example on m_step 2 this reads "Step 3 of 7", capsules 0 to 2 are accent and 3 to 6
    // raised, and only title 2 is demibold in the text tone.
    m_stepLabel->setText(QStringLiteral("Step %1 of %2").arg(m_step + 1).arg(steps.size()));
    for (int i = 0; i < steps.size(); ++i) {
        // The cast relies on header having filled m_capsules with Capsule widgets only.
        static_cast<Capsule*>(m_capsules[i])->setColor(i <= m_step ? Theme::accent() : Theme::raised());
        // Mirrors the colour choice as a property on the capsule.
        m_capsules[i]->setProperty("reached", i <= m_step);
        const bool current = i == m_step;
        m_stripTitles[i]->setFont(Theme::font(10.5, current ? QFont::DemiBold : QFont::Normal));
        Theme::setTone(m_stripTitles[i], current ? Theme::Tone::text : Theme::Tone::faint);
    }
}

void OnboardingView::refreshFooter()
{
    // With seven steps the last is index 6: there Continue hides and the open button shows.
    const bool last = m_step >= int(steps.size()) - 1;
    m_back->setVisible(m_step >= 1);
    m_continue->setVisible(!last);
    m_open->setVisible(last);
    // Disabled rather than hidden, so the button stays in place on "You" and "Modules" until their
    // condition is met.
    m_continue->setDisabled(!canContinue());
}

} // namespace nomira
