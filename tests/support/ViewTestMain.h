#pragma once

#include "theme/Theme.h"

#include <QApplication>
#include <QLocale>
#include <QTest>

#include <ctime>

namespace nomira::test {

// The main() of a view test: texts in one fixed locale, the application's theme, and days and clock changes
// of `timeZone` (the machine's when none is given).
template <class Test> int runViewTest(int argc, char* argv[], const char* timeZone = nullptr)
{
    if (timeZone) {
        qputenv("TZ", timeZone);
        tzset();
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    Theme::apply(app);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace nomira::test
