/*
 * Adds the printer models to the plain device. A derived class appends to the protected list and
 * then emits printersChanged, on which the user interface reads activePrinter again. The base
 * emits none of its signals itself.
 */
#pragma once

// A device that shows printers to the user interface: its address, its
// printer models and whether it takes commands.

#include "OutputDevice.hpp"

#include <QList>

// Enough for the pointers here; activePrinter is defined in the source file because its conversion
// to QObject needs the full class.
class PrinterOutputModel;

class PrinterOutputDevice : public OutputDevice {
    Q_OBJECT
    Q_PROPERTY(QString address READ address NOTIFY connectionTextChanged)
    Q_PROPERTY(QString connectionText READ connectionText CONSTANT)
    Q_PROPERTY(QObject* activePrinter READ activePrinter NOTIFY printersChanged)
    Q_PROPERTY(bool acceptsCommands READ acceptsCommands NOTIFY acceptsCommandsChanged)
public:
    explicit PrinterOutputDevice(QObject* parent = nullptr) : OutputDevice(parent) {}

    QString address() const { return QString::fromUtf8(m_address); }
    // Does not emit connectionTextChanged, the notifier of the address property.
    void setAddress(const QByteArray& address) { m_address = address; }
    QString connectionText() const { return QString::fromUtf8(m_connectionText); }
    // Null while the list is empty, so callers must check it.
    QObject* activePrinter() const;
    bool acceptsCommands() const { return true; }
    // A reference to the live list, not a snapshot.
    const QList<PrinterOutputModel*>& printers() const { return m_printers; }

signals:
    void printersChanged();
    void connectionStateChanged(QString state);
    void acceptsCommandsChanged();
    void materialIdChanged();
    void hotendIdChanged();
    void connectionTextChanged();
    void uniqueConfigurationsChanged();

protected:
    QByteArray m_address;
    QByteArray m_connectionText;
    QList<PrinterOutputModel*> m_printers;
};
