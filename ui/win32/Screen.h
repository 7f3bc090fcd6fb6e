#pragma once

#include <windows.h>

namespace kolvarin {

// Scales a length at 96 DPI to `dpi`.
int Scale(int length, UINT dpi);

}  // namespace kolvarin
