// The printer device base: its first printer model is the active printer.

#include "PrinterOutputDevice.hpp"

#include "PrinterOutputModel.hpp"

QObject* PrinterOutputDevice::activePrinter() const {
    return m_printers.isEmpty() ? nullptr : m_printers.first();
}
