// A printer on a serial port: link, reply handling and the streamed print.

#include "USBPrinterOutputDevice.hpp"

#include "AutoDetectBaudJob.hpp"
#include "ExtruderOutputModel.hpp"
#include "GenericOutputController.hpp"
#include "PrintJobOutputModel.hpp"
#include "PrinterOutputModel.hpp"
#include "WireLine.hpp"

#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>

namespace {

constexpr int kIdleWaitMs = 10;
constexpr int64_t kSilencePollSeconds = 3;
// Lines a print sends ahead of the printer's acknowledgements.
constexpr int kLinesAhead = 4;

int64_t wall_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool accepted_rate(int baud) {
    const auto& rates = AutoDetectBaudJob::rateList();
    return std::find(rates.begin(), rates.end(), baud) != rates.end();
}

float reply_number(const std::string& text) {
    // Qt reads numbers in the C locale whatever the process locale is.
    return QByteArray::fromStdString(text).toFloat();
}

} // namespace

USBPrinterOutputDevice::USBPrinterOutputDevice(wirepress::DeviceEnvironment environment)
    : m_env(std::move(environment)) {
    if (!m_env.lines)
        m_env.lines = wirepress::systemSerialLines();
    if (!m_env.clock)
        m_env.clock = wall_seconds;
    if (!m_env.makeDetectJob)
        m_env.makeDetectJob = [](const QString& port) { return new AutoDetectBaudJob(port); };
    if (!m_env.machineName)
        m_env.machineName = [] { return QByteArray(); };
    m_name = QStringLiteral("USB printing");
    m_shortDescription = QStringLiteral("Print via USB");
    m_description = QStringLiteral("Print via USB");
    m_iconName = QStringLiteral("print");
}

USBPrinterOutputDevice::~USBPrinterOutputDevice() {
    delete m_detectJob.data(); // interrupts the search and waits for it
    stopReader();
    if (m_port)
        m_port->close();
}

void USBPrinterOutputDevice::stopReader() {
    m_stopReader = true;
    if (m_reader.joinable())
        m_reader.join();
}

void USBPrinterOutputDevice::selectBaudRate(int baud) {
    if (accepted_rate(baud))
        m_baudRate = baud;
}

void USBPrinterOutputDevice::assignPortName(const QByteArray& portName) {
    m_portName = portName;
}

void USBPrinterOutputDevice::applyMachineName(const QByteArray& name) {
    if (!m_printers.isEmpty())
        m_printers.first()->updateName(name);
}

void USBPrinterOutputDevice::openConnection() {
    if (m_port || m_connected)
        return;
    if (m_baudRate == 0) {
        if (m_detectJob)
            return; // a search is already running
        AutoDetectBaudJob* job = m_env.makeDetectJob(QString::fromUtf8(m_portName));
        m_detectJob = job;
        connect(job, &AutoDetectBaudJob::sigDetectBaud, this,
                &USBPrinterOutputDevice::autoDetectFinished);
        connect(job, &QThread::finished, job, &QObject::deleteLater);
        job->start(QThread::InheritPriority);
        return;
    }
    auto port = m_env.lines(m_portName.toStdString());
    port->configure(m_baudRate);
    // A port that cannot be opened leaves the device unconnected (a later
    // openConnection tries again) rather than showing a printer that is not there.
    if (!port->open())
        return;
    m_port = std::move(port);
    m_connected = true;
    // The device owns its models and controllers through Qt parents.
    auto* controller = new GenericOutputController(this);
    controller->setParent(this);
    auto* printer = new PrinterOutputModel(controller, 1, m_env.machineName());
    printer->setParent(this);
    m_printers.append(printer);
    emit printersChanged();
    if (m_env.startReader) {
        m_stopReader = false;
        m_reader = std::thread([this] { readLoop(); });
    }
}

void USBPrinterOutputDevice::autoDetectFinished(int baud) {
    selectBaudRate(baud);
    openConnection();
}

bool USBPrinterOutputDevice::isReady() const {
    std::lock_guard lock(m_sendMutex);
    return m_ready;
}

QList<QByteArray> USBPrinterOutputDevice::queuedCommands() const {
    std::lock_guard lock(m_sendMutex);
    return QList<QByteArray>(m_commandQueue.begin(), m_commandQueue.end());
}

void USBPrinterOutputDevice::writeLine(const QByteArray& line) {
    {
        std::lock_guard lock(m_sendMutex);
        if (m_printing)
            m_ready = false;
    }
    if (!m_port || !m_connected)
        return;
    QByteArray bytes = line;
    if (!bytes.endsWith('\n'))
        bytes += '\n';
    if (m_port->isOpen())
        m_port->write(bytes);
}

void USBPrinterOutputDevice::submitCommand(const QByteArray& command) {
    {
        std::lock_guard lock(m_sendMutex);
        if (!m_ready) {
            m_commandQueue.push_back(command);
            return;
        }
    }
    writeLine(command);
}

void USBPrinterOutputDevice::readLoop() {
    QByteArray pending;
    int64_t silenceSince = 0;
    while (!m_stopReader && m_connected) {
        if (!m_port->isOpen())
            return;
        if (m_printing && now() - silenceSince > kSilencePollSeconds) {
            writeLine("M105");
            silenceSince = now();
            m_port->waitReadable(kIdleWaitMs);
            continue;
        }
        char byte = 0;
        const int got = m_port->readByte(byte);
        if (got < 0)
            return;
        if (got == 0) {
            // Wakes as soon as the printer answers instead of sleeping out
            // a fixed 10 ms per acknowledgement.
            m_port->waitReadable(kIdleWaitMs);
            continue;
        }
        if (byte != 0)
            pending += byte;
        if (byte != '\n')
            continue;
        silenceSince = now();
        QMetaObject::invokeMethod(
            this, [this, line = pending] { processLine(line); }, Qt::QueuedConnection);
        pending.clear();
    }
}

void USBPrinterOutputDevice::processLine(const QByteArray& line) {
    const int64_t t = now();
    if (m_lastTemperatureRequest == 0 || t - m_lastTemperatureRequest > m_temperatureInterval) {
        // While printing the request takes an acknowledgement's slot like a
        // queued command: written at once it would put one more line ahead
        // of the printer for the rest of the print.
        if (!m_busy && m_printing) {
            std::lock_guard lock(m_sendMutex);
            m_commandQueue.push_back("M105");
        } else if (!m_busy) {
            submitCommand("M105");
        }
        m_lastTemperatureRequest = t;
    }
    applyTemperatures(line);

    // A line holding nothing but its line end counts as blank.
    if (line == "\n" || line == "\r\n")
        ++m_blankLines;
    else
        m_blankLines = 0;

    if (line.startsWith("ok") || m_blankLines > 1) {
        m_busy = false;
        QByteArray next;
        bool haveNext = false;
        {
            std::lock_guard lock(m_sendMutex);
            m_ready = true;
            if (!m_commandQueue.empty()) {
                next = std::move(m_commandQueue.front());
                m_commandQueue.pop_front();
                haveNext = true;
            }
        }
        if (haveNext)
            writeLine(next);
        else if (m_printing && !m_paused && m_progressAcks > 0)
            --m_progressAcks;
        else if (m_printing && !m_paused)
            pushNextLine();
    }
    if (line.startsWith("echo:busy:"))
        m_busy = true;
    if (m_printing) {
        if (line.startsWith("!!"))
            abortPrint();
        else if (line.toLower().startsWith("resend") || line.toLower().startsWith("rs"))
            applyResend(line);
    }
}

void USBPrinterOutputDevice::applyTemperatures(const QByteArray& line) {
    static const std::regex any_report(R"([B|T\d*]: ?\d+\.?\d*)");
    static const std::regex hotend_report(R"(T(\d*): ?(\d+\.?\d*)\s*\/?(\d+\.?\d*)?)");
    static const std::regex bed_report(R"(B: ?(\d+\.?\d*)\s*\/?(\d+\.?\d*)?)");
    if (m_printers.isEmpty())
        return;
    const std::string text = line.toStdString();
    if (!std::regex_search(text, any_report))
        return;
    PrinterOutputModel* printer = m_printers.first();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), hotend_report);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const std::string index = m[1].str();
        // A report for a hotend the printer model lacks is not applied.
        if (index.size() > 3)
            continue;
        const int extruder = index.empty() ? 0 : std::stoi(index);
        if (extruder >= printer->extruders().size())
            continue;
        ExtruderOutputModel* model = printer->extruders()[extruder];
        model->updateHotendTemperature(reply_number(m[2].str()));
        model->updateTargetHotendTemperature(m[3].matched ? reply_number(m[3].str()) : 0.0f);
    }
    std::smatch bed;
    if (std::regex_search(text, bed, bed_report)) {
        printer->updateBedTemperature(reply_number(bed[1].str()));
        printer->updateTargetBedTemperature(bed[2].matched ? reply_number(bed[2].str()) : 0.0f);
    }
}

void USBPrinterOutputDevice::applyResend(const QByteArray& line) {
    std::string text = line.toStdString();
    text = std::regex_replace(text, std::regex("N:"), " ");
    text = std::regex_replace(text, std::regex("N"), " ");
    text = std::regex_replace(text, std::regex(":"), " ");
    const size_t space = text.rfind(' ');
    if (space == std::string::npos)
        return;
    size_t pos = space;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    size_t digits = pos;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    // A request without a number, or for a line not sent yet, is not followed:
    // jumping there would skip lines or run off the end of the print.
    if (digits == pos || digits - pos > 9)
        return;
    const long number = std::stol(text.substr(pos, digits - pos));
    if (number < 0 || number > m_currentLine)
        return;
    m_currentLine = int32_t(number);
}

void USBPrinterOutputDevice::startPrintFromFile(const QByteArray& path, int32_t printTime) {
    // No printer model yet (still searching the rate): nothing to print on.
    if (m_printing || !m_connected || m_printers.isEmpty())
        return;
    m_printTime = printTime;
    m_lines.clear();
    m_paused = false;
    m_lines.push_back("M110");
    m_lines.push_back("M79 S1");
    m_lines.push_back("M72 filename");
    m_lines.push_back("M24");
    m_currentLine = 0;
    m_printStart = now();
    m_progressMark = 0;
    m_progressAcks = 0;
    QFile file(QFile::decodeName(path));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray content = file.readAll();
        int start = 0;
        while (start < content.size()) {
            int end = content.indexOf('\n', start);
            if (end < 0)
                end = content.size();
            if (content[start] != ';')
                m_lines.push_back(content.mid(start, end - start));
            start = end + 1;
        }
    }
    const int slash = path.lastIndexOf('/');
    m_fileName = slash >= 0 ? path.mid(slash + 1) : path;
    m_drainCalls = 0;
    for (int i = 0; i < kLinesAhead; ++i)
        pushNextLine();
    m_printing = true;
}

void USBPrinterOutputDevice::pushNextLine() {
    if (m_printers.isEmpty())
        return;
    PrinterOutputModel* printer = m_printers.first();
    const int32_t count = int32_t(m_lines.size());
    // The last lines may still be on the way when the list runs out, and the
    // printer may yet ask for one of them again: the print stays open for as
    // many acknowledgements as lines can be under way (an ended print would
    // ignore the resend and lose the line).
    if (!m_lines.empty() && m_currentLine == count && ++m_drainCalls < kLinesAhead)
        return;
    if (m_lines.empty() || m_currentLine < 0 || m_currentLine >= count) {
        printer->updateActivePrintJob(nullptr);
        m_printing = false;
        return;
    }
    const int32_t elapsed = int32_t(now() - m_printStart);
    const int32_t estimated = wirepress::estimatedTotal(m_currentLine, count, m_printTime, elapsed);
    const int32_t percent = wirepress::progressPercent(elapsed, estimated);
    if (percent > m_progressMark) {
        m_progressMark = percent;
        // The report takes the place of one line; the acknowledgements of
        // its two other lines release nothing, or every report would put two
        // more lines ahead of the printer until its receive buffer overflows.
        m_progressAcks += 2;
        writeLine("M79 T" + QByteArray::number(percent));
        writeLine("M79 C" + QByteArray::number(elapsed));
        writeLine("M79 D" + QByteArray::number(estimated));
        return;
    }
    m_drainCalls = 0;
    writeLine(wirepress::numberedLine(m_currentLine,
                                      wirepress::commandOfLine(m_lines[size_t(m_currentLine)])));
    PrintJobOutputModel* job = printer->activePrintJob();
    if (!job) {
        auto* controller = new GenericOutputController(this);
        job = new PrintJobOutputModel(controller, m_fileName);
        controller->setParent(job);
        job->setParent(this);
    }
    job->updateState("printing");
    printer->updateActivePrintJob(job);
    job->updateTimeElapsed(elapsed);
    job->updateTimeTotal(estimated);
    ++m_currentLine;
}

void USBPrinterOutputDevice::holdPrint() {
    m_paused = true;
}

void USBPrinterOutputDevice::continuePrint() {
    m_paused = false;
    pushNextLine();
}

void USBPrinterOutputDevice::abortPrint() {
    m_currentLine = -1;
    m_lines.clear();
    if (!m_printers.isEmpty())
        m_printers.first()->updateActivePrintJob(nullptr);
    m_printing = false;
    m_paused = false;
    m_progressAcks = 0;
    writeLine("M140 S0");
    writeLine("M104 S0");
    writeLine("M107");
    if (!m_printers.isEmpty())
        m_printers.first()->homeHead();
    writeLine("M84");
    writeLine("M79 S5");
}
