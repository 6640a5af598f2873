/*
 * Holds the state that the device writes and the user interface reads. Readings arrive through the
 * update methods, which signal a change, and the slots hand requests to the controller together
 * with this object. A slot does not change the temperatures itself, so a new target shows up once
 * the device has pushed it. The hotends are created with the printer and stay the same for its
 * life.
 */
#pragma once

// One printer as the user interface sees it: bed temperatures, hotends,
// the active print job, and the actions it passes to its controller.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// Declared only, since this header uses these classes through pointers.
class ExtruderOutputModel;
class PrintJobOutputModel;
class PrinterOutputController;

class PrinterOutputModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* activePrintJob READ activePrintJobObject NOTIFY activePrintJobChanged)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QList<QObject*> extruders READ extruderObjects CONSTANT)
    Q_PROPERTY(float bedTemperature READ bedTemperature NOTIFY bedTemperatureChanged)
    Q_PROPERTY(
        float targetBedTemperature READ targetBedTemperature NOTIFY targetBedTemperatureChanged)
    Q_PROPERTY(bool isPreheating READ isPreheating NOTIFY isPreheatingChanged)
public:
    // name: the machine profile's name in the host.
    PrinterOutputModel(PrinterOutputController* controller, int extruderCount,
                       const QByteArray& name);

    // Null when no print is active.
    PrintJobOutputModel* activePrintJob() const { return m_activePrintJob; }
    QObject* activePrintJobObject() const;
    void updateActivePrintJob(PrintJobOutputModel* job);
    QString name() const { return QString::fromUtf8(m_name); }
    void updateName(const QByteArray& name);
    const QList<ExtruderOutputModel*>& extruders() const { return m_extruders; }
    // The same hotends in the same order as extruders(), typed for the property.
    QList<QObject*> extruderObjects() const;
    float bedTemperature() const { return m_bedTemperature; }
    void updateBedTemperature(float temperature);
    float targetBedTemperature() const { return m_targetBedTemperature; }
    void updateTargetBedTemperature(float temperature);
    bool isPreheating() const { return m_isPreheating; }
    void updateIsPreheating(bool preheating);
    PrinterOutputController* controller() const { return m_controller; }

public slots:
    void homeHead();
    void homeBed();
    void sendRawCommand(const QString& command);
    // Distances are relative to the current position, as the controller sends them. Omitted axes
    // stay put: moveHead(0, 0, 10) raises z by 10 at speed 3000.
    void moveHead(float x = 0, float y = 0, float z = 0, float speed = 3000);
    // The duration is in seconds, after which the controller sets the bed target back to 0.
    void preheatBed(float temperature, float duration);
    void cancelPreheatBed();

signals:
    void nameChanged();
    void activePrintJobChanged();
    void bedTemperatureChanged();
    void targetBedTemperatureChanged();
    void isPreheatingChanged();

private:
    // Not owned; whoever deletes a job must first replace it here through updateActivePrintJob.
    PrintJobOutputModel* m_activePrintJob = nullptr;
    float m_bedTemperature = 0.0f;
    float m_targetBedTemperature = 0.0f;
    QByteArray m_name;
    // Not owned and not checked for null before use, so it must be valid whenever a slot runs.
    PrinterOutputController* m_controller;
    bool m_isPreheating = false;
    // Filled by the constructor alone, which is why the property can be CONSTANT. Index and
    // position agree.
    QList<ExtruderOutputModel*> m_extruders;
};
