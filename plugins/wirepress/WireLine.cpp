// Wire form of the print's lines and the print's progress arithmetic.

#include "WireLine.hpp"

#include <algorithm>

namespace wirepress {

QByteArray commandOfLine(const QByteArray& stored) {
    QByteArray text = stored;
    int comment = text.indexOf(';');
    if (comment >= 0)
        text.truncate(comment);
    int end = text.size();
    while (end > 0) {
        char c = text[end - 1];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r')
            break;
        --end;
    }
    text.truncate(end);
    const QByteArray bare = text.trimmed();
    if (bare.isEmpty() || bare == "M0" || bare == "M1")
        return QByteArrayLiteral("M105");
    return text;
}

QByteArray numberedLine(int32_t number, const QByteArray& command) {
    QByteArray line = "N" + QByteArray::number(number) + command;
    unsigned char sum = 0;
    for (char c : line)
        sum ^= static_cast<unsigned char>(c);
    line += '*';
    line += QByteArray::number(int(sum));
    return line;
}

int32_t estimatedTotal(int32_t lineIndex, int32_t lineCount, int32_t printTime, int32_t elapsed) {
    const double ratio = lineCount > 0 ? double(lineIndex) / double(lineCount) : 0.0;
    if (ratio > 0.000001)
        return int32_t((1.0 - ratio) * double(printTime) + double(elapsed));
    return printTime;
}

int32_t progressPercent(int32_t elapsed, int32_t estimated) {
    const int64_t divisor = estimated < 1 ? 1 : estimated;
    return int32_t(std::min<int64_t>(100, int64_t(elapsed) * 100 / divisor));
}

} // namespace wirepress
