/*
 * Shows a view's last outcome as a plain-text label, coloured good or bad by whether the text
 * starts with the check mark, and hidden while empty.
 */
#include "modules/ResultLine.h"

#include "theme/Theme.h"

namespace nomira {

ResultLine::ResultLine(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFont(Theme::font(12));
    hide();
}

void ResultLine::setResult(const QString& text)
{
    setText(text);
    // The tone must follow setText, because isSuccess reads the label's own text.
    Theme::setTone(this, isSuccess() ? Theme::Tone::good : Theme::Tone::bad);
    setVisible(!text.isEmpty());
}

bool ResultLine::isSuccess() const
{
    return text().startsWith(u'\u2713');
}

} // namespace nomira
