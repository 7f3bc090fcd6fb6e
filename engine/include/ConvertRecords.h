#pragma once

#include "TextStream.h"

namespace kolvarin {

// 0 means success.
using ConvertStatus = int;
inline constexpr ConvertStatus kConvertSucceeded = 0;
inline constexpr ConvertStatus kConvertReadFailed = 1;   // an input was cut short by a read error
inline constexpr ConvertStatus kConvertWriteFailed = 2;  // output bytes did not reach the file
inline constexpr ConvertStatus kConvertStopped = 3;      // a stream was told to stop

// Cuts the data into fields by the widths on the definition file's first line and writes one row
// per record: every field without its spaces and full stops, each followed by the separator, then
// a LF. Reads, converts and writes on the calling thread. Stops at the output's first failed
// write, leaving the data's rest unread. Neither opens nor closes a stream. Output still buffered
// in `output` is not yet checked; flush it to learn whether it reached the file.
ConvertStatus ConvertRecords(TextStream& data, TextStream& output, TextStream& definition,
                             char separator);

}  // namespace kolvarin
