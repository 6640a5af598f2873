// G-code of the user's requests, handed to the device's queued send path.

#include "GenericOutputController.hpp"

#include "ExtruderOutputModel.hpp"
#include "OutputDevice.hpp"
#include "PrintJobOutputModel.hpp"
#include "PrinterOutputModel.hpp"

#include <cmath>

// Both timers are single-shot, so each start leads to at most one timeout. Starting a running
// timer begins its time anew.
GenericOutputController::GenericOutputController(OutputDevice* device)
    : PrinterOutputController(device) {
    m_bedTimer.setSingleShot(true);
    m_hotendTimer.setSingleShot(true);
    connect(&m_bedTimer, &QTimer::timeout, this, &GenericOutputController::onBedTimer);
    connect(&m_hotendTimer, &QTimer::timeout, this, &GenericOutputController::onHotendTimer);
}

// Hotends at equal positions count as the same entry, so the set suits the hotends of one printer.
// It reads through the pointers, which must stay valid while they are in the set.
bool GenericOutputController::ByPosition::operator()(const ExtruderOutputModel* a,
                                                     const ExtruderOutputModel* b) const {
    return a->position() < b->position();
}

void GenericOutputController::submit(const QByteArray& command) {
    device()->submitCommand(command);
}

// A target of 215 for position 0 gives "M104 S215.000000 T0"; a target of 0 switches the heater
// off.
void GenericOutputController::setHotendTarget(PrinterOutputModel*, int position,
                                              float temperature) {
    // Six decimals with a point whatever the process locale (a host under a
    // decimal-comma locale would otherwise send "215,000000").
    submit("M104 S" + QByteArray::number(double(temperature), 'f', 6) + " T" +
           QByteArray::number(position));
}

void GenericOutputController::setBedTarget(PrinterOutputModel*, float temperature) {
    // Rounded to whole degrees, halves away from zero: 60.5 gives "M140 S61".
    submit("M140 S" + QByteArray::number(static_cast<long long>(std::lround(temperature))));
}

// A state other than these three is ignored.
void GenericOutputController::applyJobState(PrintJobOutputModel* job, const QByteArray& state) {
    if (state == "pause") {
        device()->holdPrint();
        // USBPrinterOutputDevice keeps its own job state at "printing" while held, so the paused
        // state has to be set on the model here.
        job->updateState("paused");
    } else if (state == "print") {
        device()->continuePrint();
        job->updateState("printing");
    } else if (state == "abort") {
        // Set before the abort, since abortPrint can make the printer drop this job as its active
        // one before it returns.
        job->updateState("abort");
        device()->abortPrint();
    }
}

void GenericOutputController::cancelBedPreheat(PrinterOutputModel* printer) {
    setBedTarget(printer, 0);
    // A timer left running would later switch off a bed target set after this cancel.
    m_bedTimer.stop();
    printer->updateIsPreheating(false);
}

void GenericOutputController::preheatBed(PrinterOutputModel* printer, float temperature,
                                         int duration) {
    setBedTarget(printer, temperature);
    m_preheatPrinter = printer;
    // Seconds to milliseconds: 300 becomes 300000. A second preheat replaces the first one's
    // remaining time.
    m_bedTimer.start(duration * 1000);
}

void GenericOutputController::onBedTimer() {
    if (!m_preheatPrinter)
        return;
    setBedTarget(m_preheatPrinter, 0);
    m_preheatPrinter->updateIsPreheating(false);
}

void GenericOutputController::preheatHotend(ExtruderOutputModel* extruder, float temperature,
                                            int duration) {
    PrinterOutputModel* printer = extruder->printer();
    // A position outside the printer's list sends nothing and starts no timer.
    if (extruder->position() >= printer->extruders().size())
        return;
    setHotendTarget(printer, extruder->position(), temperature);
    // One timer serves all hotends, so preheating a second one also extends the time of the first.
    m_hotendTimer.start(duration * 1000);
    m_preheatingHotends.insert(extruder);
}

// The target goes to 0 even if this hotend was not preheating. The shared timer stops once no
// preheating hotend is left, since the others still need their switch-off.
void GenericOutputController::cancelPreheatHotend(ExtruderOutputModel* extruder) {
    setHotendTarget(extruder->printer(), extruder->position(), 0);
    if (m_preheatingHotends.erase(extruder) > 0)
        extruder->updateIsPreheating(false);
    if (m_preheatingHotends.empty() && m_hotendTimer.isActive())
        m_hotendTimer.stop();
}

void GenericOutputController::onHotendTimer() {
    for (auto* extruder : m_preheatingHotends)
        setHotendTarget(extruder->printer(), extruder->position(), 0);
    m_preheatingHotends.clear();
}

void GenericOutputController::moveHead(PrinterOutputModel*, int x, int y, int z, int speed) {
    // G91 makes the move relative, and G90 returns to absolute positions, without which later
    // absolute moves would be taken as offsets. A z of 10 at speed 3000 gives "G0 X0 Y0 Z10
    // F3000".
    submit("G91");
    submit("G0 X" + QByteArray::number(x) + " Y" + QByteArray::number(y) + " Z" +
           QByteArray::number(z) + " F" + QByteArray::number(speed));
    submit("G90");
}

void GenericOutputController::homeBed(PrinterOutputModel*) {
    submit("G28 Z");
}

void GenericOutputController::homeHead(PrinterOutputModel*) {
    submit("G28 X Y");
}

void GenericOutputController::sendRawCommand(PrinterOutputModel*, const QByteArray& command) {
    submit(command);
}
