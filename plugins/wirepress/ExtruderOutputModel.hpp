/*
 * Carries readings one way and requests the other. The device pushes temperatures in through the
 * update methods, whose signals refresh the bound properties, while the preheat slots go through
 * the printer to its controller. A request leaves the stored temperatures alone; they change when
 * an update method is called.
 */
#pragma once

// One hotend of a printer as the user interface sees it: its temperature,
// its target and its preheat.

#include <QObject>
#include <QString>

class PrinterOutputModel;

class ExtruderOutputModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canPreHeatHotends READ canPreHeatHotends CONSTANT)
    Q_PROPERTY(float targetHotendTemperature READ targetHotendTemperature NOTIFY
                   targetHotendTemperatureChanged)
    Q_PROPERTY(float hotendTemperature READ hotendTemperature NOTIFY hotendTemperatureChanged)
    Q_PROPERTY(QString hotendID READ hotendID NOTIFY extruderConfigurationChanged)
    Q_PROPERTY(bool isPreheating READ isPreheating NOTIFY isPreheatingChanged)
public:
    // position is the hotend's index in its printer, counted from 0.
    ExtruderOutputModel(PrinterOutputModel* printer, int position);

    int position() const { return m_position; }
    PrinterOutputModel* printer() const { return m_printer; }
    bool canPreHeatHotends() const { return true; }
    float targetHotendTemperature() const { return m_targetHotendTemperature; }
    float hotendTemperature() const { return m_hotendTemperature; }
    // An empty text, the same for every hotend.
    QString hotendID() const { return {}; }
    bool isPreheating() const { return m_isPreheating; }

    void updateTargetHotendTemperature(float temperature);
    void updateHotendTemperature(float temperature);
    void updateIsPreheating(bool preheating);

public slots:
    void preheatHotend(float temperature, float duration);
    void cancelPreheatHotend();

signals:
    void targetHotendTemperatureChanged();
    void hotendTemperatureChanged();
    void extruderConfigurationChanged();
    void isPreheatingChanged();

private:
    // Has no setter, which matters because the controller keeps preheating hotends in a set sorted
    // by it.
    int m_position;
    float m_targetHotendTemperature = 0.0f;
    float m_hotendTemperature = 0.0f;
    bool m_isPreheating = false;
    // Not owned; the preheat slots use it unchecked, so it must be valid whenever they run.
    PrinterOutputModel* m_printer;
};
