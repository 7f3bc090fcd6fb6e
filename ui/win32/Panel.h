#pragma once

#include <windows.h>

#include "XpmPicture.h"

namespace kolvarin {

// The picture an image component shows, stretched to its size; it must outlive the component.
void SetPicture(HWND image, const XpmPicture& picture);

}  // namespace kolvarin
