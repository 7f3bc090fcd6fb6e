#pragma once

#include <QFont>

namespace kolvarin {

// The forms' font: "ＭＳ Ｐゴシック" at 12 pixels, or IPA P Gothic, which has its metrics,
// where it is missing.
QFont FormFont();
// Makes the forms' face the application's, once, for every window the program shows.
void InstallFormFont();

}  // namespace kolvarin
