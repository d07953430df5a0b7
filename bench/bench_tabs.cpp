// Switching tabs in the running main window, and the memory it holds once every tab has been visited.
//
// Tab switch: the main window on the ~10 MB four-year profile of the memory part, every module on, beside a
// stock-widget copy of each of its pages (the floor): the same widgets' texts, placeholders, pictures and
// table rows at the same places in plain Qt widgets with no theme and no style sheet, built from the page as
// first shown and drawn by a second process (an application's style sheet applies to every widget of its
// process). A button that draws texts besides its own (a month cell's chips, an event row's times, a side
// item's count) is copied as a stock button showing all of them, one a line. Each round visits every tab in
// the window and then the same page of the copy, each switch timed until that event loop is idle again (the
// screen refreshed, laid out and painted). First visits (the screen built) are printed alone; later visits
// as medians per tab with their spread, and the median of the pairs' ratios.
//
// Idle memory: a fresh process opens a ~10 MB profile, visits all tabs, types one letter into a client's
// name (a change the saver writes), waits until the saver has let its buffer go, idles a second and reports
// VmRSS, also as it stood once the profile was loaded and once the first screen was shown; runs alternate
// with an empty Qt Widgets window started the same way (the floor). Printed beside the profile's JSON size
// and the goal: 57 MB + 1.5x the JSON. `--megabytes N` measures both parts with a profile of about N MB.
//
// The profile key lives in the Secret Service, so run it inside tests/peers/isolated.sh:
//   tests/peers/isolated.sh build/bench/bench_tabs [memory] [switching] [--megabytes 66]
// and inside tests/peers/xdisplay.sh as well to measure on an X server rather than offscreen.
#include "Measures.h"
#include "SyntheticProfile.h"

#include "main/RootWindow.h"
#include "model/AppState.h"
#include "modules/calendar/DayCell.h"
#include "modules/calendar/EventRow.h"
#include "modules/clients/ClientsView.h"
#include "modules/clients/ContactInspector.h"
#include "onboarding/OnboardingView.h"
#include "services/SecureStore.h"
#include "theme/InspectorRows.h"
#include "theme/SideItem.h"
#include "theme/Theme.h"
#include "util/Heap.h"
#include "util/LocalZone.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace nomira;

namespace {

constexpr int laterRounds = 30;
constexpr int memoryRuns = 7;
const QString visitFlag = QStringLiteral("--visit-all");
const QString emptyFlag = QStringLiteral("--empty");
const QString stockCopyFlag = QStringLiteral("--stock-copy");
const QString megabytesFlag = QStringLiteral("--megabytes");
constexpr qsizetype defaultMegabytes = 10;

using bench::median;
using bench::settle;

qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    static const QRegularExpression vmRss(QStringLiteral(R"(^VmRSS:\s+(\d+) kB$)"),
                                          QRegularExpression::MultilineOption);
    return vmRss.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

Profile everyModuleOn(Profile profile)
{
    profile.setupComplete = true;
    profile.enabledModules = std::vector<Module>(Modules::selectable().begin(), Modules::selectable().end());
    return profile;
}

double switchMs(AppState& state, Module module)
{
    QElapsedTimer clock;
    clock.start();
    state.setSelected(module);
    settle();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Types one letter at the end of a client's name, as a user does, and waits until the saver wrote it.
bool editOnce(RootWindow& window, AppState& state)
{
    state.setSelected(Module::crm);
    settle();
    auto* clients = window.findChild<ClientsView*>();
    if (!clients || state.profile().contacts.empty())
        return false;
    clients->select(state.profile().contacts.at(state.profile().contacts.size() / 2).id);
    settle();
    auto* inspector = clients->findChild<ContactInspector*>();
    auto* name = inspector ? inspector->findChild<TextRow*>(QStringLiteral("nameField")) : nullptr;
    if (!name || !name->editor()->isVisible())
        return false;
    name->editor()->setFocus();
    QTest::keyClick(name->editor(), Qt::Key_End);
    QTest::keyClick(name->editor(), 'x');
    settle();
    QCoro::waitFor(state.saver().whenWritten());
    return state.saver().failure() == std::nullopt;
}

// Prints VmRSS (kB) at four points: the profile loaded (or, for the empty window, the application set up),
// the first screen shown, every tab visited, and idle after one edit, once the saver has let go of its
// buffer (5 s after its last write) and a second more.
int idleOnce(int argc, char** argv, bool empty)
{
    LocalZone::readOnce();
    useOneHeap();
    QApplication app(argc, argv);
    LocalZone::followChanges(&app);
    Theme::apply(app);
    const auto idle = [&](qint64 loaded, qint64 shown, qint64 toured) {
        QTimer::singleShot(6000, &app, &QCoreApplication::quit);
        QApplication::exec();
        std::printf("%lld %lld %lld %lld\n", loaded, shown, toured, residentKilobytes());
    };
    if (empty) {
        const qint64 setUp = residentKilobytes();
        QWidget window;
        window.resize(1680, 1050);
        window.show();
        settle();
        const qint64 shown = residentKilobytes();
        idle(setUp, shown, shown);
        return 0;
    }
    AppState state;
    const qint64 loaded = residentKilobytes();
    RootWindow window(&state);
    window.resize(1680, 1050);
    window.show();
    settle();
    const qint64 shown = residentKilobytes();
    for (Module module : state.tabs())
        switchMs(state, module);
    const qint64 toured = residentKilobytes();
    if (qobject_cast<OnboardingView*>(window.centralWidget()) || !editOnce(window, state))
        return 1;
    idle(loaded, shown, toured);
    return 0;
}

constexpr size_t memoryPoints = 4;

// The figures of one run, in MB; none when the run failed.
std::optional<std::array<double, memoryPoints>> residentMegabytes(const QString& flag)
{
    QProcess once;
    once.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    once.start(QCoreApplication::applicationFilePath(), {flag});
    if (!once.waitForFinished(120'000) || once.exitCode() != 0)
        return std::nullopt;
    const QList<QByteArray> figures = once.readAllStandardOutput().simplified().split(' ');
    if (figures.size() != qsizetype(memoryPoints))
        return std::nullopt;
    std::array<double, memoryPoints> megabytes{};
    for (size_t point = 0; point < memoryPoints; ++point)
        megabytes[point] = figures[qsizetype(point)].toDouble() / 1024;
    return megabytes;
}

void measureMemory(qsizetype megabytes)
{
    const Profile profile = everyModuleOn(bench::syntheticProfile(megabytes * 1024 * 1024));
    const double jsonMB = double(profile.toJson()->size()) / (1024 * 1024);
    SecureStore::save(profile);
    std::array<std::vector<double>, memoryPoints> visited;
    std::array<std::vector<double>, memoryPoints> empty;
    std::vector<double> ratios;
    for (int run = 0; run < memoryRuns; ++run) {
        const auto app = residentMegabytes(visitFlag);
        const auto floor = residentMegabytes(emptyFlag);
        if (!app || !floor) {
            std::fputs("a memory run did not reach its window or could not save its edit\n", stderr);
            return;
        }
        for (size_t point = 0; point < memoryPoints; ++point) {
            visited[point].push_back((*app)[point]);
            empty[point].push_back((*floor)[point]);
        }
        ratios.push_back(app->back() / floor->back());
    }
    const auto spread = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return QStringLiteral("%1-%2").arg(values.front(), 0, 'f', 1).arg(values.back(), 0, 'f', 1);
    };
    const double goal = 57 + 1.5 * jsonMB;
    std::printf("VmRSS MB, medians of %d runs     %14s %14s %14s %14s %12s\n", memoryRuns, "loaded/set up",
                "first screen", "all tabs", "edit, idle", "(min-max)");
    std::printf("%4.1f MB profile, every module on  %14.1f %14.1f %14.1f %14.1f %12s\n", jsonMB,
                median(visited[0]), median(visited[1]), median(visited[2]), median(visited[3]),
                qPrintable(spread(visited[3])));
    std::printf("empty window (floor)             %14.1f %14.1f %14.1f %14.1f %12s\n", median(empty[0]),
                median(empty[1]), median(empty[2]), median(empty[3]), qPrintable(spread(empty[3])));
    std::printf("after the edit: %.2fx the empty window (median of pairs); goal %.1f MB (57 MB + 1.5x the "
                "JSON), now %.0f%% of it\n",
                median(ratios), goal, 100 * median(visited[3]) / goal);
}

// The stock-widget copy of a page: the window's visible widgets as a tree of plain Qt widgets at the same
// places, with the same texts and the same table rows, written down in the themed process and built in a
// process with no theme and no style sheet.
QJsonObject described(QWidget* widget)
{
    const QRect place = widget->geometry();
    QJsonObject node{{"g", QJsonArray{place.x(), place.y(), place.width(), place.height()}}};
    // The window around the module's screen is copied once; the screens are the copy's pages.
    if (widget->objectName() == u"moduleView" && widget->property("pageOfCopy").isNull()) {
        node.insert("k", "pages");
        return node;
    }
    const auto accessibleText = [widget] {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
        const QAbstractItemModel* model = view->model();
        QJsonArray columns;
        QJsonArray widths;
        for (int column = 0; column < model->columnCount(); ++column) {
            columns.append(model->headerData(column, Qt::Horizontal).toString());
            auto* table = qobject_cast<QTableView*>(view);
            widths.append(table ? table->columnWidth(column) : view->viewport()->width());
        }
        QJsonArray rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            QJsonArray cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells.append(model->index(row, column).data().toString());
            rows.append(cells);
        }
        node.insert("k", "table");
        node.insert("head", columns);
        node.insert("widths", widths);
        node.insert("rows", rows);
        return node;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        node.insert("k", "label");
        node.insert("t", label->text());
        // A label's picture (an empty state's symbol) is part of the page as much as a text.
        if (const QPixmap picture = label->pixmap(); !picture.isNull()) {
            QBuffer png;
            png.open(QIODevice::WriteOnly);
            picture.save(&png, "PNG");
            node.insert("p", QString::fromLatin1(png.data().toBase64()));
        }
        return node;
    }
    // A field's placeholder is drawn while it is empty.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        node.insert("k", "line");
        node.insert("t", edit->text());
        node.insert("ph", edit->placeholderText());
        return node;
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        node.insert("k", "text");
        node.insert("t", edit->toPlainText());
        node.insert("ph", edit->placeholderText());
        return node;
    }
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
        node.insert("k", "combo");
        node.insert("t", box->currentText());
        return node;
    }
    if (auto* edit = qobject_cast<QAbstractSpinBox*>(widget)) {
        node.insert("k", "line");
        node.insert("t", edit->text());
        return node;
    }
    // Buttons that draw more texts than their own, as the stock button of those texts, one a line.
    if (auto* cell = qobject_cast<DayCell*>(widget)) {
        node.insert("k", "button");
        node.insert("t", (QStringList{cell->text()} + cell->chips() + QStringList{cell->moreText()})
                             .join(u'\n')
                             .trimmed());
        return node;
    }
    if (auto* row = qobject_cast<EventRow*>(widget)) {
        node.insert("k", "button");
        node.insert("t", row->texts().join(u'\n'));
        return node;
    }
    if (auto* item = qobject_cast<SideItem*>(widget); item && item->count()) {
        node.insert("k", "button");
        node.insert("t", item->text() + u'\n' + QString::number(*item->count()));
        return node;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget);
        button && button->findChildren<QWidget*>().isEmpty()) {
        node.insert("k", qobject_cast<QCheckBox*>(widget) ? "check" : "button");
        node.insert("t", button->text().isEmpty() ? accessibleText() : button->text());
        return node;
    }
    QWidget* content = widget;
    if (auto* area = qobject_cast<QScrollArea*>(widget); area && area->widget()) {
        node.insert("k", "scroll");
        const QSize size = area->widget()->size();
        node.insert("content", QJsonArray{size.width(), size.height()});
        content = area->widget();
    } else {
        node.insert("k", "box");
        if (widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
            node.insert("t", accessibleText());
    }
    QJsonArray children;
    for (QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden() && !child->isWindow())
            children.append(described(child));
    }
    node.insert("c", children);
    return node;
}

QWidget* built(const QJsonObject& node, QWidget* parent)
{
    const QString kind = node["k"].toString();
    const QString text = node["t"].toString();
    QWidget* widget = nullptr;
    if (kind == u"table") {
        const QJsonArray rows = node["rows"].toArray();
        const QJsonArray head = node["head"].toArray();
        auto* table = new QTableWidget(int(rows.size()), int(head.size()), parent);
        QStringList labels;
        for (const QJsonValue& label : head)
            labels.append(label.toString());
        table->setHorizontalHeaderLabels(labels);
        for (int column = 0; column < head.size(); ++column)
            table->setColumnWidth(column, node["widths"][column].toInt());
        for (int row = 0; row < rows.size(); ++row) {
            const QJsonArray cells = rows[row].toArray();
            for (int column = 0; column < cells.size(); ++column)
                table->setItem(row, column, new QTableWidgetItem(cells[column].toString()));
        }
        widget = table;
    } else if (kind == u"label") {
        auto* label = new QLabel(text, parent);
        if (node.contains("p")) {
            QPixmap picture;
            picture.loadFromData(QByteArray::fromBase64(node["p"].toString().toLatin1()), "PNG");
            label->setPixmap(picture);
        }
        widget = label;
    } else if (kind == u"line") {
        auto* edit = new QLineEdit(text, parent);
        edit->setPlaceholderText(node["ph"].toString());
        widget = edit;
    } else if (kind == u"text") {
        auto* edit = new QPlainTextEdit(text, parent);
        edit->setPlaceholderText(node["ph"].toString());
        widget = edit;
    } else if (kind == u"combo") {
        auto* box = new QComboBox(parent);
        box->addItem(text);
        widget = box;
    } else if (kind == u"check") {
        widget = new QCheckBox(text, parent);
    } else if (kind == u"button") {
        widget = new QPushButton(text, parent);
    } else if (kind == u"pages") {
        widget = new QStackedWidget(parent);
        widget->setObjectName(QStringLiteral("pages"));
    } else if (kind == u"scroll") {
        auto* area = new QScrollArea(parent);
        auto* content = new QWidget;
        content->resize(node["content"][0].toInt(), node["content"][1].toInt());
        for (const QJsonValue& child : node["c"].toArray())
            built(child.toObject(), content);
        area->setWidget(content);
        widget = area;
    } else {
        widget = text.isEmpty() ? new QWidget(parent) : new QLabel(text, parent);
        for (const QJsonValue& child : node["c"].toArray())
            built(child.toObject(), widget);
    }
    const QJsonArray place = node["g"].toArray();
    widget->setGeometry(place[0].toInt(), place[1].toInt(), place[2].toInt(), place[3].toInt());
    return widget;
}

// The copy's side: builds the pages written to `path`, then switches to the page each line on stdin names,
// answering with the switch's milliseconds, until stdin ends.
int stockCopy(int argc, char** argv, const QString& path)
{
    QApplication app(argc, argv);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QJsonArray described = QJsonDocument::fromJson(file.readAll()).array();
    if (described.isEmpty())
        return 1;
    QWidget window;
    built(described.first().toObject(), &window);
    auto* pages = window.findChild<QStackedWidget*>(QStringLiteral("pages"));
    if (!pages)
        return 1;
    for (qsizetype page = 1; page < described.size(); ++page)
        pages->addWidget(built(described[page].toObject(), nullptr));
    window.resize(1680, 1050);
    window.show();
    settle();
    std::string line;
    while (std::getline(std::cin, line)) {
        settle();
        QElapsedTimer clock;
        clock.start();
        pages->setCurrentIndex(std::stoi(line));
        settle();
        std::printf("%f\n", double(clock.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
    }
    return 0;
}

// The module screen on show: the screens of the tabs visited before it are kept, hidden, by the same name.
QWidget* shownScreen(const QWidget& window)
{
    const QList<QWidget*> screens = window.findChildren<QWidget*>(QStringLiteral("moduleView"));
    const auto shown =
        std::find_if(screens.begin(), screens.end(), [](QWidget* screen) { return screen->isVisible(); });
    return shown == screens.end() ? nullptr : *shown;
}

void measureSwitching(qsizetype megabytes)
{
    AppState state;
    const Profile profile = everyModuleOn(bench::syntheticProfile(megabytes * 1024 * 1024));
    const double jsonMB = double(profile.toJson()->size()) / (1024 * 1024);
    state.setProfile(profile);
    RootWindow window(&state);
    window.resize(1680, 1050);
    window.show();
    settle();

    // The first visits, each page written down for the copy once it is shown.
    const QList<Module> tabs = state.tabs();
    std::map<Module, double> first;
    QJsonArray pages{described(window.centralWidget())};
    for (Module module : tabs) {
        first[module] = switchMs(state, module);
        QWidget* screen = shownScreen(window);
        if (!screen) {
            std::fputs("no module screen is shown\n", stderr);
            return;
        }
        screen->setProperty("pageOfCopy", true);
        pages.append(described(screen));
        screen->setProperty("pageOfCopy", QVariant());
    }
    QTemporaryFile description;
    if (!description.open()) {
        std::fputs("no room for the copy's description\n", stderr);
        return;
    }
    description.write(QJsonDocument(pages).toJson(QJsonDocument::Compact));
    description.flush();
    QProcess copy;
    copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy.start(QCoreApplication::applicationFilePath(), {stockCopyFlag, description.fileName()});
    const auto copySwitchMs = [&copy](int page) -> std::optional<double> {
        copy.write(QByteArray::number(page) + '\n');
        while (!copy.canReadLine()) {
            if (!copy.waitForReadyRead(120'000))
                return std::nullopt;
        }
        return copy.readLine().trimmed().toDouble();
    };
    if (!copy.waitForStarted()) {
        std::fputs("the stock copy did not start\n", stderr);
        return;
    }

    std::map<Module, std::vector<double>> later;
    std::map<Module, std::vector<double>> stock;
    std::map<Module, std::vector<double>> ratios;
    for (int round = 0; round < laterRounds; ++round) {
        for (qsizetype page = 0; page < tabs.size(); ++page) {
            const Module module = tabs[page];
            settle();
            const double time = switchMs(state, module);
            const std::optional<double> floor = copySwitchMs(int(page));
            if (!floor) {
                std::fputs("the stock copy stopped answering\n", stderr);
                return;
            }
            later[module].push_back(time);
            stock[module].push_back(*floor);
            ratios[module].push_back(time / *floor);
        }
    }
    copy.closeWriteChannel();
    copy.waitForFinished();
    const auto spread = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const auto at = [&](double share) { return values[size_t(share * double(values.size() - 1))]; };
        return QStringLiteral("%1-%2").arg(at(0.1), 0, 'f', 2).arg(at(0.9), 0, 'f', 2);
    };
    std::printf("later visits: medians of %d pairs (10th-90th percentile); the stock copy: the same widgets' "
                "texts and rows in plain Qt widgets, no style sheet\n",
                laterRounds);
    const QString sizeColumn = QStringLiteral("tab (%1 MB)").arg(jsonMB, 0, 'f', 1);
    std::printf("%-14s %9s %22s %22s %17s\n", qPrintable(sizeColumn), "first ms", "later ms", "stock copy ms",
                "ratio");
    for (Module module : tabs) {
        std::printf(
            "%-14s %9.2f %7.2f (%12s) %7.2f (%12s) %5.2f (%9s)\n", qPrintable(Modules::info(module).title),
            first[module], median(later[module]), qPrintable(spread(later[module])), median(stock[module]),
            qPrintable(spread(stock[module])), median(ratios[module]), qPrintable(spread(ratios[module])));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == stockCopyFlag)
        return stockCopy(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 2 &&
        (QString::fromLocal8Bit(argv[1]) == visitFlag || QString::fromLocal8Bit(argv[1]) == emptyFlag))
        return idleOnce(argc, argv, QString::fromLocal8Bit(argv[1]) == emptyFlag);

    LocalZone::readOnce();
    useOneHeap();
    QApplication app(argc, argv);
    LocalZone::followChanges(&app);
    Theme::apply(app);
    // "memory" or "switching" runs that part alone.
    QStringList parts = app.arguments().mid(1);
    qsizetype megabytes = defaultMegabytes;
    if (const qsizetype flag = parts.indexOf(megabytesFlag); flag >= 0) {
        bool number = false;
        megabytes = flag + 1 < parts.size() ? parts.at(flag + 1).toLongLong(&number) : 0;
        if (!number || megabytes <= 0) {
            std::fputs("--megabytes takes a whole number of megabytes above 0\n", stderr);
            return 2;
        }
        parts.remove(flag, 2);
    }
    if (!SecureStore::save(Profile())) {
        std::fputs("no keyring: run inside tests/peers/isolated.sh\n", stderr);
        return 1;
    }
    if (parts.isEmpty() || parts.contains(u"memory"))
        measureMemory(megabytes);
    if (parts.isEmpty() || parts.contains(u"switching"))
        measureSwitching(megabytes);
    return 0;
}
