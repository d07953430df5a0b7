#pragma once

#include "model/Profile.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

namespace nomira {

// The files the user saves into Documents, written off the calling thread: one at a time and in the order
// asked, on a thread of their own, so a second save of a file never removes the first one's temporary.
// Each resumes on the caller's thread with the system's reason when it failed, nothing on success.
namespace DocumentWriter {

// Writes the bytes to the path as Documents::writeFile does.
QCoro::Task<std::optional<QString>> writeFile(QString path, QByteArray bytes);

// Writes the year-end package of `year` into the folder as YearEndPackage::write does, from the profile
// as it is at the call.
QCoro::Task<std::optional<QString>> writeYearEnd(QString folder, Profile profile, int year, QDateTime now);

} // namespace DocumentWriter

} // namespace nomira
