// A printer's hotend: setters fire their signal only on a change.

#include "ExtruderOutputModel.hpp"

#include "PrinterOutputController.hpp"
#include "PrinterOutputModel.hpp"

// Sets no Qt parent, so the caller must: PrinterOutputModel does it right after creating each
// hotend.
ExtruderOutputModel::ExtruderOutputModel(PrinterOutputModel* printer, int position)
    : m_position(position), m_printer(printer) {}

void ExtruderOutputModel::updateTargetHotendTemperature(float temperature) {
    // The comparison is exact, so a reading that repeats stays silent, while 200.0 to 200.1 is
    // announced.
    if (m_targetHotendTemperature == temperature)
        return;
    // Stored before the signal, so that a slot reading the property sees the new value.
    m_targetHotendTemperature = temperature;
    emit targetHotendTemperatureChanged();
}

void ExtruderOutputModel::updateHotendTemperature(float temperature) {
    if (m_hotendTemperature == temperature)
        return;
    m_hotendTemperature = temperature;
    emit hotendTemperatureChanged();
}

void ExtruderOutputModel::updateIsPreheating(bool preheating) {
    if (m_isPreheating == preheating)
        return;
    m_isPreheating = preheating;
    emit isPreheatingChanged();
}

void ExtruderOutputModel::preheatHotend(float temperature, float duration) {
    // The cast drops fractions of a second: 90.9 becomes 90.
    m_printer->controller()->preheatHotend(this, temperature, int(duration));
}

void ExtruderOutputModel::cancelPreheatHotend() {
    m_printer->controller()->cancelPreheatHotend(this);
}
