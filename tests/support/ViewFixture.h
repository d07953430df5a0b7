#pragma once

#include <QDateTime>

namespace nomira::test {

// What a view test starts from: nothing stored, the clock at `pinned`, notices that stay up while a test
// looks at them, and no language model unless the test starts the stand-in. False when the store could not
// be emptied.
bool startViewTest(const QDateTime& pinned);
// Undoes startViewTest, once the test's state is gone.
void endViewTest();

} // namespace nomira::test
