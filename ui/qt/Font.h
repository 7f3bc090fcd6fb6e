#pragma once

#include <QFont>

namespace kolvarin {

// The forms' font: "ＭＳ Ｐゴシック" at 12 pixels, or IPA P Gothic, which has its metrics,
// where it is missing.
QFont FormFont();
void InstallFormFont();

}  // namespace kolvarin
