#pragma once

// The controller of a serial printer: each request becomes G-code given to
// the device's queued send path; preheats switch their heater off again on
// a timer.

#include "PrinterOutputController.hpp"

#include <QTimer>

#include <set>

class GenericOutputController : public PrinterOutputController {
    Q_OBJECT
public:
    explicit GenericOutputController(OutputDevice* device);

    void setHotendTarget(PrinterOutputModel* printer, int position, float temperature) override;
    void setBedTarget(PrinterOutputModel* printer, float temperature) override;
    void applyJobState(PrintJobOutputModel* job, const QByteArray& state) override;
    void cancelBedPreheat(PrinterOutputModel* printer) override;
    void preheatBed(PrinterOutputModel* printer, float temperature, int duration) override;
    void cancelPreheatHotend(ExtruderOutputModel* extruder) override;
    void preheatHotend(ExtruderOutputModel* extruder, float temperature, int duration) override;
    void setHeadPosition() override {}
    void moveHead(PrinterOutputModel* printer, int x, int y, int z, int speed) override;
    void homeBed(PrinterOutputModel* printer) override;
    void homeHead(PrinterOutputModel* printer) override;
    void sendRawCommand(PrinterOutputModel* printer, const QByteArray& command) override;

    bool bedTimerActive() const { return m_bedTimer.isActive(); }
    bool hotendTimerActive() const { return m_hotendTimer.isActive(); }

private:
    void submit(const QByteArray& command);
    void onBedTimer();
    void onHotendTimer();

    QTimer m_bedTimer;
    QTimer m_hotendTimer;
    PrinterOutputModel* m_preheatPrinter = nullptr;
    // Switched off in the order of their positions.
    struct ByPosition {
        bool operator()(const ExtruderOutputModel* a, const ExtruderOutputModel* b) const;
    };
    std::set<ExtruderOutputModel*, ByPosition> m_preheatingHotends;
};
