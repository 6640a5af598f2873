/*
 * Lets a controller reach a device through virtual calls, so that the derived class decides what a
 * request does and fills in the protected texts.
 */
#pragma once

// Base of every device a print can be sent to: descriptive texts and the
// print operations, which do nothing here.

#include <QByteArray>
#include <QObject>
#include <QString>

class OutputDevice : public QObject {
    Q_OBJECT
public:
    explicit OutputDevice(QObject* parent = nullptr) : QObject(parent) {}

    virtual void requestWrite() {}
    // Here the command is dropped; the cast only marks the parameter as used.
    virtual void submitCommand(const QByteArray& command) { (void)command; }
    virtual void holdPrint() {}
    virtual void continuePrint() {}
    virtual void abortPrint() {}

    QString id() const { return m_id; }
    QString name() const { return m_name; }
    QString shortDescription() const { return m_shortDescription; }
    QString description() const { return m_description; }
    QString iconName() const { return m_iconName; }
    int priority() const { return m_priority; }
    // Emits no signal, so a view that already read the name is not told.
    void setName(const QString& name) { m_name = name; }

protected:
    QString m_id;
    // Stands until a derived class assigns its own, as USBPrinterOutputDevice does in its
    // constructor.
    QString m_name = QStringLiteral("Unknown Device");
    QString m_shortDescription = QStringLiteral("Unknown Device");
    QString m_description = QStringLiteral("Do something with an unknown device");
    QString m_iconName = QStringLiteral("generic_device");
    int m_priority = 0;
};
