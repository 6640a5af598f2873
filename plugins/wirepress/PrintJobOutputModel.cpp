// A print job's model: setters fire their signal only on a change.

#include "PrintJobOutputModel.hpp"

#include "PrinterOutputController.hpp"
#include "WireLine.hpp"

// The state stays empty until the first updateState.
PrintJobOutputModel::PrintJobOutputModel(PrinterOutputController* controller,
                                         const QByteArray& name)
    : m_name(name), m_controller(controller) {}

void PrintJobOutputModel::updateTimeTotal(int seconds) {
    if (m_timeTotal == seconds)
        return;
    m_timeTotal = seconds;
    emit timeTotalChanged();
}

void PrintJobOutputModel::updateTimeElapsed(int seconds) {
    if (m_timeElapsed == seconds)
        return;
    m_timeElapsed = seconds;
    // The progress property names this signal as its notifier too, so it refreshes along with the
    // elapsed time.
    emit timeElapsedChanged();
}

int PrintJobOutputModel::progress() const {
    // A total of 0, as before the first estimate, is replaced by 1 so that the divisor stays
    // positive.
    return wirepress::progressPercent(m_timeElapsed, m_timeTotal > 0 ? m_timeTotal : 1);
}

void PrintJobOutputModel::updateState(const QByteArray& state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void PrintJobOutputModel::setState(const QString& state) {
    // Leaves m_state alone; the controller acts on the device and calls updateState itself.
    m_controller->applyJobState(this, state.toUtf8());
}
