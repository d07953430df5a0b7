#pragma once

#include <QString>
#include <QUrl>

namespace nomira::ServiceLinks {

// The short form of a public link on the vendor service, read from its base address at each call
// (`builtIn`, unless the user default replaces it): the host, then "/<section>/" and the name as typed. A
// base address without a host shows the whole link, so the line still says where the page is.
QString shown(const QUrl& builtIn, const QString& section, const QString& name);

} // namespace nomira::ServiceLinks
