#include "theme/Card.h"

#include "theme/Theme.h"

#include <QVBoxLayout>

namespace nomira {

namespace {
// The 1-pixel border narrows the contents rectangle; the padding is counted from the outer edge.
constexpr int padding = 16 - 1;
} // namespace

Card::Card(QWidget* parent) : QFrame(parent), m_layout(new QVBoxLayout(this))
{
    Theme::setSurface(this, Theme::cardSurface());
    m_layout->setContentsMargins(padding, padding, padding, padding);
}

} // namespace nomira
