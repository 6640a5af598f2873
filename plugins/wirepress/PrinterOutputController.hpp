#pragma once

// What the user can ask of a printer, as the models pass it on: temperature
// targets and preheats, head moves, print job states and raw commands. The
// one implementation turns them into G-code for a serial device.

#include <QByteArray>
#include <QObject>

class ExtruderOutputModel;
class PrinterOutputModel;
class PrintJobOutputModel;
class OutputDevice;

class PrinterOutputController : public QObject {
    Q_OBJECT
public:
    explicit PrinterOutputController(OutputDevice* device) : m_device(device) {}
    OutputDevice* device() const { return m_device; }

    virtual void setHotendTarget(PrinterOutputModel* printer, int position, float temperature) = 0;
    virtual void setBedTarget(PrinterOutputModel* printer, float temperature) = 0;
    virtual void applyJobState(PrintJobOutputModel* job, const QByteArray& state) = 0;
    virtual void cancelBedPreheat(PrinterOutputModel* printer) = 0;
    virtual void preheatBed(PrinterOutputModel* printer, float temperature, int duration) = 0;
    virtual void cancelPreheatHotend(ExtruderOutputModel* extruder) = 0;
    virtual void preheatHotend(ExtruderOutputModel* extruder, float temperature, int duration) = 0;
    virtual void setHeadPosition() = 0;
    virtual void moveHead(PrinterOutputModel* printer, int x, int y, int z, int speed) = 0;
    virtual void homeBed(PrinterOutputModel* printer) = 0;
    virtual void homeHead(PrinterOutputModel* printer) = 0;
    virtual void sendRawCommand(PrinterOutputModel* printer, const QByteArray& command) = 0;

private:
    OutputDevice* m_device;
};
