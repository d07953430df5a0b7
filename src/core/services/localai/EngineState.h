#pragma once

#include <QMetaType>
#include <QString>

namespace nomira {

// The built-in engine's condition, as the status panel shows it.
class EngineState {
public:
    enum class Kind { downloading, failed, noEngine, noModel, starting, ready };

    static EngineState downloading(double fraction) { return EngineState(Kind::downloading, fraction, {}); }
    static EngineState failed(QString message) { return EngineState(Kind::failed, 0, std::move(message)); }
    static EngineState noEngine() { return EngineState(Kind::noEngine, 0, {}); }
    static EngineState noModel() { return EngineState(Kind::noModel, 0, {}); }
    static EngineState starting() { return EngineState(Kind::starting, 0, {}); }
    static EngineState ready() { return EngineState(Kind::ready, 0, {}); }

    EngineState() = default;

    Kind kind() const { return m_kind; }
    // Download progress from 0 to 1; 0 in every other state.
    double fraction() const { return m_fraction; }
    // The failure's text, shown as it stands; empty in every other state.
    const QString& message() const { return m_message; }

    bool is(Kind kind) const { return m_kind == kind; }
    bool operator==(const EngineState&) const = default;

private:
    EngineState(Kind kind, double fraction, QString message)
        : m_kind(kind), m_fraction(fraction), m_message(std::move(message))
    {}

    Kind m_kind = Kind::noModel;
    double m_fraction = 0;
    QString m_message;
};

} // namespace nomira

Q_DECLARE_METATYPE(nomira::EngineState)
