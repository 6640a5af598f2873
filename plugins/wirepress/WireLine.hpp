#pragma once

// The wire form of a print's lines and the progress arithmetic of a print:
// pure functions, shared by the device and its tests.

#include <QByteArray>

#include <cstdint>

namespace wirepress {

// The command a stored G-code line sends: the text before its first ";",
// with trailing whitespace stripped; a line left empty, or a bare "M0" or
// "M1" however it is followed, sends "M105" (a harmless temperature request
// keeps the numbering and never halts the printer).
QByteArray commandOfLine(const QByteArray& stored);

// "N<number><command>*<checksum>", the checksum being the exclusive or of
// every byte before the "*".
QByteArray numberedLine(int32_t number, const QByteArray& command);

// Estimated whole print time: the request's time, or, once some lines were
// sent, the remaining share of it plus the time already spent.
int32_t estimatedTotal(int32_t lineIndex, int32_t lineCount, int32_t printTime, int32_t elapsed);

// Percentage of the estimate spent, 0 to 100.
int32_t progressPercent(int32_t elapsed, int32_t estimated);

} // namespace wirepress
