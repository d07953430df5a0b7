#pragma once

#include <QDialog>

class QLabel;
class QScrollArea;

namespace nomira {

class AppState;
class SideItem;

// The settings sheet: a sidebar of six sections and the chosen section's pane. Every setting lives in the
// profile and is saved as it is edited; "Done" and Escape only close the sheet.
class SettingsView : public QDialog {
    Q_OBJECT
public:
    explicit SettingsView(AppState* state, QWidget* parent = nullptr);

    QString section() const { return m_section; }
    void showSection(const QString& id);

private:
    void openGuidedMailSetup();

    AppState* m_state;
    QString m_section;
    QList<SideItem*> m_items;
    QLabel* m_title;
    QScrollArea* m_scroll;
};

} // namespace nomira
