#pragma once

#include "model/Modules.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace nomira {

class AppState;
class PermissionPicker;

// The three form pages of onboarding. They keep nothing of their own: every edit goes straight into the
// profile (one save each), and every page shows the profile again whenever it changes.

// "You": the first name, the business in the user's words and the currency code, stored as typed.
class YouStep : public QWidget {
    Q_OBJECT
public:
    explicit YouStep(AppState* state, QWidget* parent = nullptr);

private:
    void refresh();

    AppState* m_state;
    QLineEdit* m_name;
    QPlainTextEdit* m_business;
    QLineEdit* m_currency;
    bool m_updating = false;
};

// One selectable module: its symbol, title, blurb and, for modules that need the online service, a tag;
// on when the module is enabled. A click toggles the module.
class ModuleCard : public QAbstractButton {
    Q_OBJECT
public:
    ModuleCard(Module module, QWidget* parent = nullptr);

    Module module() const { return m_module; }
    bool isOn() const { return isChecked(); }
    void setOn(bool on);

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;

private:
    Module m_module;
    QLabel* m_symbol;
    QLabel* m_check;
};

// "Modules": a card per selectable module in as many columns of at least 225 as fit, then "Select all"
// and "Clear".
class ModulesStep : public QWidget {
    Q_OBJECT
public:
    explicit ModulesStep(AppState* state, QWidget* parent = nullptr);

    const QList<ModuleCard*>& cards() const { return m_cards; }
    int columnCount() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void layOutCards();

    AppState* m_state;
    QList<ModuleCard*> m_cards;
    QGridLayout* m_grid;
    int m_columns = 0;
};

// "Permissions": for each enabled module that has capabilities, in catalogue order, a card with its
// note and one picker per capability. Drawing writes nothing; only a picked level is stored.
class PermissionsStep : public QWidget {
    Q_OBJECT
public:
    explicit PermissionsStep(AppState* state, QWidget* parent = nullptr);

    // The modules that have a card, in order.
    const std::vector<Module>& modules() const { return m_modules; }
    QList<PermissionPicker*> pickers() const { return m_pickers; }

    // The warning under a module's title, or empty.
    static QString note(Module module);

private:
    void refresh();
    void rebuild();
    std::vector<Module> permissionModules() const;

    AppState* m_state;
    QVBoxLayout* m_cardsLayout;
    std::vector<Module> m_modules;
    QList<QWidget*> m_cardWidgets;
    QList<PermissionPicker*> m_pickers;
};

} // namespace nomira
