// A printer's model: setters fire their signal only on a change; slots pass
// the user's actions to the controller.

#include "PrinterOutputModel.hpp"

#include "ExtruderOutputModel.hpp"
#include "PrintJobOutputModel.hpp"
#include "PrinterOutputController.hpp"

PrinterOutputModel::PrinterOutputModel(PrinterOutputController* controller, int extruderCount,
                                       const QByteArray& name)
    : m_name(name), m_controller(controller) {
    // A count of 0 or less creates no hotends.
    for (int i = 0; i < extruderCount; ++i) {
        // The position equals the index in m_extruders, which is what lets the controller check a
        // position against the list's size.
        auto* extruder = new ExtruderOutputModel(this, i);
        // Makes the hotend a Qt child, deleted together with this printer.
        extruder->setParent(this);
        m_extruders.append(extruder);
    }
}

// Defined here because turning the pointer into a QObject needs the full job class.
QObject* PrinterOutputModel::activePrintJobObject() const {
    return m_activePrintJob;
}

// Compares pointers, not contents. The previous job is only let go, not deleted, and null means
// that no print is active.
void PrinterOutputModel::updateActivePrintJob(PrintJobOutputModel* job) {
    if (m_activePrintJob == job)
        return;
    m_activePrintJob = job;
    emit activePrintJobChanged();
}

void PrinterOutputModel::updateName(const QByteArray& name) {
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

// Builds a new list on each call, since a list of hotend pointers does not convert to the list of
// QObject pointers that the property declares.
QList<QObject*> PrinterOutputModel::extruderObjects() const {
    QList<QObject*> list;
    for (auto* extruder : m_extruders)
        list.append(extruder);
    return list;
}

void PrinterOutputModel::updateBedTemperature(float temperature) {
    if (m_bedTemperature == temperature)
        return;
    m_bedTemperature = temperature;
    emit bedTemperatureChanged();
}

void PrinterOutputModel::updateTargetBedTemperature(float temperature) {
    if (m_targetBedTemperature == temperature)
        return;
    m_targetBedTemperature = temperature;
    emit targetBedTemperatureChanged();
}

// The controller calls this with false when a bed preheat is cancelled or its time runs out.
void PrinterOutputModel::updateIsPreheating(bool preheating) {
    if (m_isPreheating == preheating)
        return;
    m_isPreheating = preheating;
    emit isPreheatingChanged();
}

void PrinterOutputModel::homeHead() {
    m_controller->homeHead(this);
}

void PrinterOutputModel::homeBed() {
    m_controller->homeBed(this);
}

void PrinterOutputModel::sendRawCommand(const QString& command) {
    // Upper-cases the whole text, arguments included: "g28 x" is sent as "G28 X", and "m117 hello"
    // as "M117 HELLO".
    m_controller->sendRawCommand(this, command.toUpper().toUtf8());
}

void PrinterOutputModel::moveHead(float x, float y, float z, float speed) {
    // The casts cut toward zero, so 1.9 moves by 1, -1.9 by -1, and a step of 0.5 does not move at
    // all.
    m_controller->moveHead(this, int(x), int(y), int(z), int(speed));
}

void PrinterOutputModel::preheatBed(float temperature, float duration) {
    // Whole seconds reach the controller, which sets the target and starts the switch-off timer.
    m_controller->preheatBed(this, temperature, int(duration));
}

void PrinterOutputModel::cancelPreheatBed() {
    m_controller->cancelBedPreheat(this);
}
