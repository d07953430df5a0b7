/*
 * Builds the fallback rating: importance 3, category "other", no reply needed.
 */
#include "model/Triage.h"

namespace nomira::LocalAI {

Triage Triage::neutral()
{
    return Triage{3, QStringLiteral("other"), QStringLiteral("Summary unavailable."), false};
}

} // namespace nomira::LocalAI
