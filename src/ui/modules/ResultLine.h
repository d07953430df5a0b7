#pragma once

#include <QLabel>

namespace nomira {

// The one-line outcome of a view's last action, in plain text: a text beginning with "✓" in the good
// colour, any other (an error) in the bad colour. Hidden while it holds no text.
class ResultLine : public QLabel {
    Q_OBJECT
public:
    explicit ResultLine(QWidget* parent = nullptr);

    void setResult(const QString& text);
    void clearResult() { setResult(QString()); }
    bool isSuccess() const;
};

} // namespace nomira
