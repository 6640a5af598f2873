// A printer on a serial port: link, reply handling and the streamed print.

#include "USBPrinterOutputDevice.hpp"

#include "AutoDetectBaudJob.hpp"
#include "ExtruderOutputModel.hpp"
#include "GenericOutputController.hpp"
#include "PrintJobOutputModel.hpp"
#include "PrinterOutputModel.hpp"
#include "WireLine.hpp"

#include <QDebug>
#include <QFile>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <iterator>
#include <regex>
#include <string>

namespace {

constexpr int kIdleWaitMs = 10;
// A printing printer silent this long is asked for its temperatures, and
// the oldest line on the way is taken as answered (its "ok" was lost).
constexpr auto kSilence = std::chrono::seconds(3);
// After a resend request, a printer that stays quiet this long has dropped
// the lines that were on the way; a few lines take milliseconds on the wire.
constexpr auto kSettleQuiet = std::chrono::milliseconds(50);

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

QByteArray with_line_end(const QByteArray& line) {
    return line.endsWith('\n') ? line : line + '\n';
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
    // The device owns its models and controllers through Qt parents.
    auto* controller = new GenericOutputController(this);
    controller->setParent(this);
    auto* printer = new PrinterOutputModel(controller, 1, m_env.machineName());
    printer->setParent(this);
    {
        std::lock_guard lock(m_mutex);
        m_port = std::move(port);
        m_connected = true;
        m_lastHeard = Clock::now();
        m_state.hotends.assign(1, 0.0f);
        m_state.hotendTargets.assign(1, 0.0f);
        m_state.connected = true;
    }
    m_printers.append(printer);
    emit printersChanged();
    publish();
    if (m_env.startReader) {
        m_stopReader = false;
        m_reader = std::thread([this] { readLoop(); });
    }
}

void USBPrinterOutputDevice::autoDetectFinished(int baud) {
    selectBaudRate(baud);
    openConnection();
}

bool USBPrinterOutputDevice::isPaused() const {
    std::lock_guard lock(m_mutex);
    return m_paused;
}

bool USBPrinterOutputDevice::isBusy() const {
    std::lock_guard lock(m_mutex);
    return m_busy;
}

int32_t USBPrinterOutputDevice::currentLineIndex() const {
    std::lock_guard lock(m_mutex);
    return m_currentLine;
}

int32_t USBPrinterOutputDevice::lineCount() const {
    std::lock_guard lock(m_mutex);
    return int32_t(m_lines.size());
}

bool USBPrinterOutputDevice::isReady() const {
    std::lock_guard lock(m_mutex);
    return int(m_inFlight.size()) < kLinesInFlight && m_inFlightBytes < kBytesInFlight;
}

int USBPrinterOutputDevice::linesInFlight() const {
    std::lock_guard lock(m_mutex);
    return int(m_inFlight.size());
}

QList<QByteArray> USBPrinterOutputDevice::queuedCommands() const {
    std::lock_guard lock(m_mutex);
    return QList<QByteArray>(m_commandQueue.begin(), m_commandQueue.end());
}

QString USBPrinterOutputDevice::errorText() const {
    std::lock_guard lock(m_mutex);
    return m_state.error;
}

void USBPrinterOutputDevice::submitCommand(const QByteArray& command) {
    {
        std::lock_guard lock(m_mutex);
        m_commandQueue.push_back(command);
        pumpLocked();
    }
    publish();
}

void USBPrinterOutputDevice::processLine(const QByteArray& line) {
    {
        std::lock_guard lock(m_mutex);
        processLineLocked(line);
    }
    publish();
}

void USBPrinterOutputDevice::readLoop() {
    QByteArray pending;
    while (!m_stopReader) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_connected)
                break;
            if (!m_port->isOpen()) {
                loseLinkLocked(QStringLiteral("the port was closed"));
                break;
            }
            tickLocked();
        }
        publish();
        if (!m_port->waitReadable(kIdleWaitMs))
            continue;
        int got = 0;
        char byte = 0;
        while ((got = m_port->readByte(byte)) == 1) {
            if (byte != 0)
                pending += byte;
            if (byte != '\n')
                continue;
            {
                std::lock_guard lock(m_mutex);
                processLineLocked(pending);
            }
            publish();
            pending.clear();
        }
        if (got < 0) {
            // A pulled cable reads as a hang-up or an error.
            {
                std::lock_guard lock(m_mutex);
                loseLinkLocked(QStringLiteral("the port hung up or could not be read"));
            }
            publish();
            break;
        }
    }
    // The port is this thread's to close once the link is gone (writes
    // check it under the lock).
    std::lock_guard lock(m_mutex);
    if (!m_connected && m_port)
        m_port->close();
}

void USBPrinterOutputDevice::tickLocked() {
    const Clock::time_point t = Clock::now();
    if (m_settling && t - m_lastHeard > kSettleQuiet) {
        // The printer dropped the lines that were on the way without an answer.
        clearInFlightLocked();
        m_settling = false;
    }
    if (t - m_lastHeard > kSilence && (m_printing || !m_inFlight.empty())) {
        if (!m_inFlight.empty())
            dropOldestInFlightLocked();
        if (m_printing && !m_busy)
            m_commandQueue.push_front("M105");
        m_lastHeard = t;
    }
    // Temperatures are polled from the moment the port is open, printing or not.
    const int64_t seconds = now();
    const bool pollDue =
        m_lastTemperatureRequest == 0 || seconds - m_lastTemperatureRequest > m_temperatureInterval;
    if (!m_printing && !m_busy && pollDue &&
        std::find(m_commandQueue.begin(), m_commandQueue.end(), "M105") == m_commandQueue.end()) {
        m_commandQueue.push_back("M105");
        m_lastTemperatureRequest = seconds;
    }
    pumpLocked();
}

void USBPrinterOutputDevice::processLineLocked(const QByteArray& line) {
    m_lastHeard = Clock::now();
    const int64_t t = now();
    if (m_lastTemperatureRequest == 0 || t - m_lastTemperatureRequest > m_temperatureInterval) {
        if (!m_busy)
            m_commandQueue.push_back("M105");
        m_lastTemperatureRequest = t;
    }
    applyTemperaturesLocked(line);

    // A line holding nothing but its line end counts as blank.
    if (line == "\n" || line == "\r\n")
        ++m_blankLines;
    else
        m_blankLines = 0;

    if (line.startsWith("ok") || m_blankLines > 1) {
        m_busy = false;
        acknowledgeLocked();
    }
    if (line.startsWith("echo:busy:"))
        m_busy = true;
    if (m_printing) {
        if (line.startsWith("!!"))
            abortLocked();
        else if (line.toLower().startsWith("resend") || line.toLower().startsWith("rs"))
            applyResendLocked(line);
    }
    pumpLocked();
}

void USBPrinterOutputDevice::acknowledgeLocked() {
    // More answers than lines on the way (a greeting "ok") free nothing.
    if (m_inFlight.empty())
        return;
    dropOldestInFlightLocked();
    if (m_settling && m_inFlight.empty())
        m_settling = false;
}

void USBPrinterOutputDevice::dropOldestInFlightLocked() {
    m_inFlightBytes -= m_inFlight.front().bytes;
    m_numberedInFlight -= m_inFlight.front().numbered ? 1 : 0;
    m_inFlight.pop_front();
}

void USBPrinterOutputDevice::clearInFlightLocked() {
    m_inFlight.clear();
    m_inFlightBytes = 0;
    m_numberedInFlight = 0;
}

bool USBPrinterOutputDevice::roomForLocked(int bytes) const {
    if (m_inFlight.empty())
        return true; // a line longer than the budget still goes, alone
    return int(m_inFlight.size()) < kLinesInFlight && m_inFlightBytes + bytes <= kBytesInFlight;
}

bool USBPrinterOutputDevice::sendLocked(const QByteArray& line, bool numbered) {
    if (!m_port || !m_connected)
        return false;
    const QByteArray bytes = with_line_end(line);
    if (!m_port->isOpen() || m_port->write(bytes) < 0) {
        loseLinkLocked(QStringLiteral("writing to the port failed"));
        return false;
    }
    m_inFlight.push_back(InFlight{int(bytes.size()), numbered});
    m_inFlightBytes += int(bytes.size());
    m_numberedInFlight += numbered ? 1 : 0;
    return true;
}

void USBPrinterOutputDevice::pumpLocked() {
    while (m_connected && !m_settling) {
        finishPrintIfDoneLocked();
        std::deque<QByteArray>* source = !m_commandQueue.empty()  ? &m_commandQueue
                                         : !m_reportLines.empty() ? &m_reportLines
                                                                  : nullptr;
        if (source != nullptr) {
            // Without a print on the way commands go out at once, as the user
            // gives them; a print's lines and what follows them keep to the window.
            const bool windowed = m_printing || m_numberedInFlight > 0;
            if (windowed && !roomForLocked(int(with_line_end(source->front()).size())))
                return;
            const QByteArray line = std::move(source->front());
            source->pop_front();
            if (!sendLocked(line, false))
                return;
            continue;
        }
        if (!m_printing || m_paused || !sendNextPrintLineLocked())
            return;
    }
}

bool USBPrinterOutputDevice::sendNextPrintLineLocked() {
    const int32_t count = int32_t(m_lines.size());
    if (m_currentLine < 0 || m_currentLine >= count)
        return false;
    const int32_t elapsed = int32_t(now() - m_printStart);
    const int32_t estimated = wirepress::estimatedTotal(m_currentLine, count, m_printTime, elapsed);
    const int32_t percent = wirepress::progressPercent(elapsed, estimated);
    if (percent > m_progressMark) {
        // The report goes in place of the line, through the same window.
        m_progressMark = percent;
        m_reportLines.push_back("M79 T" + QByteArray::number(percent));
        m_reportLines.push_back("M79 C" + QByteArray::number(elapsed));
        m_reportLines.push_back("M79 D" + QByteArray::number(estimated));
        return true;
    }
    const QByteArray wire = wirepress::numberedLine(
        m_currentLine, wirepress::commandOfLine(m_lines[size_t(m_currentLine)]));
    if (!roomForLocked(int(wire.size()) + 1) || !sendLocked(wire, true))
        return false;
    if (m_state.job != m_printSerial) {
        m_state.job = m_printSerial;
        m_state.jobName = m_fileName;
    }
    m_state.jobState = "printing";
    m_state.elapsed = elapsed;
    m_state.total = estimated;
    ++m_currentLine;
    return true;
}

void USBPrinterOutputDevice::finishPrintIfDoneLocked() {
    if (!m_printing || m_settling)
        return;
    if (m_currentLine >= 0 && m_currentLine < int32_t(m_lines.size()))
        return;
    // The print ends with the acknowledgement of its last line: until then
    // the printer may still ask for one of the last lines again.
    if (m_numberedInFlight > 0)
        return;
    m_printing = false;
    m_state.job = 0;
}

void USBPrinterOutputDevice::applyTemperaturesLocked(const QByteArray& line) {
    static const std::regex any_report(R"([B|T\d*]: ?\d+\.?\d*)");
    static const std::regex hotend_report(R"(T(\d*): ?(\d+\.?\d*)\s*\/?(\d+\.?\d*)?)");
    static const std::regex bed_report(R"(B: ?(\d+\.?\d*)\s*\/?(\d+\.?\d*)?)");
    if (m_state.hotends.empty())
        return;
    const std::string text = line.toStdString();
    if (!std::regex_search(text, any_report))
        return;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), hotend_report);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const std::string index = m[1].str();
        // A report for a hotend the printer model lacks is not applied.
        if (index.size() > 3)
            continue;
        const size_t extruder = index.empty() ? 0 : size_t(std::stoi(index));
        if (extruder >= m_state.hotends.size())
            continue;
        m_state.hotends[extruder] = reply_number(m[2].str());
        m_state.hotendTargets[extruder] = m[3].matched ? reply_number(m[3].str()) : 0.0f;
    }
    std::smatch bed;
    if (std::regex_search(text, bed, bed_report)) {
        m_state.bed = reply_number(bed[1].str());
        m_state.bedTarget = bed[2].matched ? reply_number(bed[2].str()) : 0.0f;
    }
}

void USBPrinterOutputDevice::applyResendLocked(const QByteArray& line) {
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
    // The lines behind the one asked for were dropped, answered or not: the
    // window is refilled from it once they are accounted for.
    m_settling = !m_inFlight.empty();
}

void USBPrinterOutputDevice::startPrintFromFile(const QByteArray& path, int32_t printTime) {
    // No printer model yet (still searching the rate) or the link is gone:
    // nothing to print on.
    if (m_printing || !m_connected || m_printers.isEmpty())
        return;
    std::vector<QByteArray> lines = {"M110", "M79 S1", "M72 filename", "M24"};
    QFile file(QFile::decodeName(path));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray content = file.readAll();
        int start = 0;
        while (start < content.size()) {
            int end = content.indexOf('\n', start);
            if (end < 0)
                end = content.size();
            if (content[start] != ';')
                lines.push_back(content.mid(start, end - start));
            start = end + 1;
        }
    }
    const int slash = path.lastIndexOf('/');
    {
        std::lock_guard lock(m_mutex);
        if (!m_connected)
            return;
        m_printTime = printTime;
        m_lines = std::move(lines);
        m_paused = false;
        m_currentLine = 0;
        m_printStart = now();
        m_progressMark = 0;
        m_reportLines.clear();
        m_settling = false;
        m_fileName = slash >= 0 ? path.mid(slash + 1) : path;
        ++m_printSerial;
        m_printing = true;
        pumpLocked();
    }
    publish();
}

void USBPrinterOutputDevice::holdPrint() {
    std::lock_guard lock(m_mutex);
    m_paused = true;
}

void USBPrinterOutputDevice::continuePrint() {
    {
        std::lock_guard lock(m_mutex);
        m_paused = false;
        if (m_lines.empty() || m_currentLine < 0) {
            m_printing = false;
            m_state.job = 0;
        }
        pumpLocked();
    }
    publish();
}

void USBPrinterOutputDevice::abortPrint() {
    {
        std::lock_guard lock(m_mutex);
        abortLocked();
        pumpLocked();
    }
    publish();
}

void USBPrinterOutputDevice::abortLocked() {
    m_currentLine = -1;
    m_lines.clear();
    m_state.job = 0;
    m_printing = false;
    m_paused = false;
    m_settling = false;
    m_reportLines.clear();
    // Heaters and fan off, head home, motors off, ahead of anything queued.
    // "G28 X Y" is what the printer's homeHead submits.
    const QByteArray stop[] = {"M140 S0", "M104 S0", "M107", "G28 X Y", "M84", "M79 S5"};
    for (auto it = std::rbegin(stop); it != std::rend(stop); ++it)
        m_commandQueue.push_front(*it);
}

void USBPrinterOutputDevice::loseLinkLocked(const QString& reason) {
    if (!m_connected)
        return;
    m_connected = false;
    m_state.connected = false;
    m_state.error =
        QStringLiteral("Lost the printer on %1: %2").arg(QString::fromUtf8(m_portName), reason);
    qWarning().noquote() << m_state.error;
    if (m_printing && m_state.job != 0)
        m_state.jobState = "failed";
    m_printing = false;
    m_paused = false;
    m_settling = false;
    m_commandQueue.clear();
    m_reportLines.clear();
    clearInFlightLocked();
}

void USBPrinterOutputDevice::publish() {
    if (QThread::currentThread() == thread()) {
        syncModels();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_state == m_posted)
            return;
        m_posted = m_state;
        if (m_syncPending)
            return; // the queued call reads the newest state
        m_syncPending = true;
    }
    QMetaObject::invokeMethod(
        this, [this] { syncModels(); }, Qt::QueuedConnection);
}

void USBPrinterOutputDevice::syncModels() {
    // A model's signal may call back into the device, which publishes again.
    if (m_syncing) {
        m_resync = true;
        return;
    }
    m_syncing = true;
    do {
        m_resync = false;
        ShownState s;
        {
            std::lock_guard lock(m_mutex);
            m_syncPending = false;
            s = m_state;
            m_posted = s;
        }
        const ShownState was = m_shown;
        m_shown = s;
        if (PrinterOutputModel* printer = m_printers.value(0)) {
            const auto& extruders = printer->extruders();
            for (int i = 0; i < extruders.size() && size_t(i) < s.hotends.size(); ++i) {
                extruders[i]->updateHotendTemperature(s.hotends[size_t(i)]);
                extruders[i]->updateTargetHotendTemperature(s.hotendTargets[size_t(i)]);
            }
            printer->updateBedTemperature(s.bed);
            printer->updateTargetBedTemperature(s.bedTarget);
            if (s.job != was.job && s.job != 0) {
                auto* controller = new GenericOutputController(this);
                auto* job = new PrintJobOutputModel(controller, s.jobName);
                controller->setParent(job);
                job->setParent(this);
                m_jobModel = job;
            }
            if (m_jobModel && s.job != 0) {
                // Only the link's own changes: a state the user set (paused,
                // abort) stays until the link has news.
                if (s.job != was.job || s.jobState != was.jobState)
                    m_jobModel->updateState(s.jobState);
                m_jobModel->updateTimeElapsed(s.elapsed);
                m_jobModel->updateTimeTotal(s.total);
            }
            printer->updateActivePrintJob(s.job != 0 ? m_jobModel.data() : nullptr);
        }
        if (s.error != was.error)
            emit errorTextChanged();
        if (s.connected != was.connected) {
            emit connectedChanged();
            emit connectionStateChanged(s.connected ? QStringLiteral("connected")
                                                    : QStringLiteral("disconnected"));
        }
    } while (m_resync);
    m_syncing = false;
}
