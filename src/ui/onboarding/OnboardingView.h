#pragma once

#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace nomira {

class AppState;
class GhostButton;
class PrimaryButton;

// The first-run flow: welcome, the user, modules, permissions, the local model, the mailbox and a closing
// page, with a header that counts the steps and a footer that moves between them. Everything typed goes
// straight into the profile; "Open Nomira" on the last page sets the profile's setup flag, on which the
// window switches to the main view. The position in the flow lives only as long as this view.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    // The step titles, in step order.
    static const QStringList steps;

    explicit OnboardingView(AppState* state, QWidget* parent = nullptr);

    int step() const { return m_step; }
    // Whether the current step lets the user continue: a name on "You", a module on "Modules".
    bool canContinue() const;
    // The current step's page.
    QWidget* page() const { return m_page; }

    // The title block every page opens with: the title (30 bold) over the subtitle (14, muted).
    static QWidget* title(const QString& title, const QString& subtitle, QWidget* parent);
    // One line of the welcome page: the symbol on a soft accent square, then the text.
    static QWidget* point(const QString& symbol, const QString& text, QWidget* parent);

private:
    void setStep(int step);
    // Puts the keyboard on the page's first field, else on the way on.
    void placeKeyboard();
    QWidget* buildPage(int step);
    QWidget* welcomePage();
    QWidget* donePage();
    QWidget* header();
    QWidget* footer();
    void refreshHeader();
    void refreshFooter();

    AppState* m_state;
    int m_step = 0;

    QLabel* m_stepLabel = nullptr;
    QList<QWidget*> m_capsules;
    QList<QLabel*> m_stripTitles;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_pageHolder = nullptr;
    QWidget* m_page = nullptr;
    GhostButton* m_back = nullptr;
    PrimaryButton* m_continue = nullptr;
    PrimaryButton* m_open = nullptr;
};

} // namespace nomira
