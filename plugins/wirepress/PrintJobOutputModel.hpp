#pragma once

// One print as the user interface sees it: its state, its times and its
// progress; a state request goes to the controller.

#include <QByteArray>
#include <QObject>
#include <QString>

class PrinterOutputController;

class PrintJobOutputModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString key READ key NOTIFY keyChanged)
    Q_PROPERTY(int timeTotal READ timeTotal NOTIFY timeTotalChanged)
    Q_PROPERTY(int timeElapsed READ timeElapsed NOTIFY timeElapsedChanged)
    Q_PROPERTY(int progress READ progress NOTIFY timeElapsedChanged)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
public:
    PrintJobOutputModel(PrinterOutputController* controller, const QByteArray& name);

    QString key() const { return QString::fromUtf8(m_key); }
    int timeTotal() const { return m_timeTotal; }
    void updateTimeTotal(int seconds);
    int timeElapsed() const { return m_timeElapsed; }
    void updateTimeElapsed(int seconds);
    // Time elapsed as a percentage of the time total, at most 100.
    int progress() const;
    QString state() const { return QString::fromUtf8(m_state); }
    QByteArray stateBytes() const { return m_state; }
    void updateState(const QByteArray& state);
    QString name() const { return QString::fromUtf8(m_name); }
    PrinterOutputController* controller() const { return m_controller; }

public slots:
    void setState(const QString& state);

signals:
    void keyChanged();
    void timeTotalChanged();
    void timeElapsedChanged();
    void stateChanged();
    void nameChanged();

private:
    QByteArray m_state;
    QByteArray m_key;
    QByteArray m_name;
    int m_timeTotal = 0;
    int m_timeElapsed = 0;
    PrinterOutputController* m_controller;
};
